# Tests of the Windows programs, run under Wine by scripts/windows.sh. GoogleTest is
# built from Debian's source package for this toolchain.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(win32-tests tests/win32/RegistryDiscoveryTest.cpp)
target_link_libraries(win32-tests PRIVATE loader_discovery gtest_main)
