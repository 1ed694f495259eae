# Tests of the Windows programs, run under Wine by scripts/windows_test.sh. GoogleTest is
# built from Debian's source package for this toolchain.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(fake_usb_devices STATIC tests/win32/FakeUsbDevices.cpp)
target_link_libraries(fake_usb_devices PUBLIC velkar_platform)

add_executable(win32-tests tests/win32/RegistryDiscoveryTest.cpp
    tests/win32/WholeFileWriterTest.cpp tests/win32/AppendFileTest.cpp tests/win32/WindowTest.cpp
    tests/win32/DpiTest.cpp
    tests/win32/TextFit.cpp tests/win32/RunMessages.cpp tests/win32/ProfileRegistryTest.cpp
    tests/platform/MessageWindow.cpp tests/platform/WindowMessagesTest.cpp
    tests/platform/PaintWindow.cpp tests/platform/PaintTest.cpp tests/win32/WindowPicture.cpp
    app/win32/qvx-bootloader.rc)
target_link_libraries(win32-tests PRIVATE loader_app fake_usb_devices gtest_main)

add_executable(window-views tests/win32/window_views.cpp tests/win32/TextFit.cpp
    app/win32/qvx-bootloader.rc)
target_link_libraries(window-views PRIVATE loader_app fake_usb_devices)

add_executable(file-dialog-folder tests/win32/file_dialog_folder.cpp app/win32/qvx-bootloader.rc)
target_link_libraries(file-dialog-folder PRIVATE loader_app)

add_executable(fake-usb-devices tests/win32/fake_usb_devices_main.cpp)
target_link_libraries(fake-usb-devices PRIVATE fake_usb_devices)

# The station's window over qvx-flash.exe transfers to simulated controllers, which the
# script links to its COM ports; it also keeps the window drawn for its pictures.
add_executable(station-window tests/win32/station_window.cpp tests/win32/RunMessages.cpp
    tests/win32/TextFit.cpp station_app/win32/qvx-station.rc)
target_link_libraries(station-window PRIVATE station_app fake_usb_devices gtest)
