# The native Windows programs: the same loader over the win32 sides of platform/ (raw
# Win32, SetupAPI, the system's COM ports), cross-built with cmake/mingw-w64-x86_64.cmake by
# scripts/windows.sh, and their tests, which run under Wine.
enable_language(RC)
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# Whole programs that need no DLLs beside them.
add_link_options(-static)

add_library(velkar_platform STATIC
    platform/services/stall_clock.cpp
    platform/services/utf8.cpp
    platform/services/escaped_text.cpp
    platform/windows/message_map.cpp
    platform/windows/resource_module.cpp
    platform/windows/device_context.cpp
    platform/windows/font.cpp
    platform/windows/brush.cpp
    platform/windows/application.cpp
    platform/windows/dialog.cpp
    platform/windows/file_dialog.cpp
    platform/services/win32/text.cpp
    platform/services/win32/path_name.cpp
    platform/services/win32/command_line.cpp
    platform/services/win32/console_output.cpp
    platform/services/win32/terminal_program.cpp
    platform/services/win32/port_argument.cpp
    platform/services/win32/stop_signals.cpp
    platform/services/win32/terminal.cpp
    platform/services/win32/program_arguments.cpp
    platform/services/win32/host_name.cpp
    platform/services/win32/file_check.cpp
    platform/services/win32/system_error_text.cpp
    platform/services/whole_file_writer.cpp
    platform/services/win32/whole_file_writer.cpp
    platform/windows/win32/serial_write.cpp
    platform/services/win32/port_access.cpp
    platform/services/win32/port_name_hold.cpp
    platform/services/win32/program_files.cpp
    platform/services/win32/process.cpp
    platform/services/win32/append_file.cpp
    platform/services/win32/private_copy.cpp
    platform/windows/win32/debug_output.cpp
    platform/windows/message_box.cpp
    platform/windows/win32/message_box.cpp
    platform/windows/win32/file_dialog.cpp
    platform/windows/win32/window_wait.cpp
    platform/windows/win32/cwnd.cpp
    platform/windows/win32/dialog.cpp
    platform/windows/win32/dpi_layout.cpp
    platform/windows/win32/gdi.cpp
    platform/windows/win32/application.cpp
    platform/windows/profile.cpp
    platform/windows/win32/profile.cpp
    platform/windows/sound.cpp
)
target_include_directories(velkar_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velkar_platform PUBLIC setupapi shlwapi shell32 comctl32 comdlg32 gdi32 winmm)

add_library(velkar_platform_sha256 STATIC platform/services/win32/sha256.cpp)
target_link_libraries(velkar_platform_sha256 PUBLIC velkar_platform bcrypt)

# Here one library is both the core and the windows.
add_library(velkar_platform_core ALIAS velkar_platform)
include(cmake/loader_libraries.cmake)
# The procedure found by name is cast to its own type, as every such look-up is.
target_compile_options(loader_discovery PRIVATE -Wno-cast-function-type)
# GCC 12 warns wrongly about string concatenation at -O2 (its bug 105651).
target_compile_options(loader_firmware PRIVATE -Wno-restrict)

# The icon, the About string, the version and the manifest for common controls 6.
set(windows_icon ${CMAKE_BINARY_DIR}/qvx-bootloader.ico)
add_custom_command(OUTPUT ${windows_icon}
    COMMAND convert ${CMAKE_CURRENT_SOURCE_DIR}/app/icons/icon_016_256colours.png
        ${CMAKE_CURRENT_SOURCE_DIR}/app/icons/icon_024_256colours.png
        ${CMAKE_CURRENT_SOURCE_DIR}/app/icons/icon_032_256colours.png
        ${CMAKE_CURRENT_SOURCE_DIR}/app/icons/icon_048_256colours.png
        ${CMAKE_CURRENT_SOURCE_DIR}/app/icons/icon_256.png ${windows_icon}
    DEPENDS app/icons/icon_256.png VERBATIM)
configure_file(app/win32/qvx-bootloader.manifest.in ${VELKAR_GENERATED_DIR}/qvx-bootloader.manifest)
set_source_files_properties(app/win32/qvx-bootloader.rc app/win32/qvx-flash.rc PROPERTIES
    OBJECT_DEPENDS "${windows_icon};${VELKAR_GENERATED_DIR}/qvx-bootloader.manifest")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_BINARY_DIR} -I${VELKAR_GENERATED_DIR} -I${CMAKE_CURRENT_SOURCE_DIR}/app/win32")

add_executable(qvx-bootloader WIN32 app/win32/main_loader.cpp app/win32/qvx-bootloader.rc)
target_link_libraries(qvx-bootloader PRIVATE loader_app)

# CLI11 is headers only: Debian's copy serves this build too, without the rest of /usr/include.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK /usr/include/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
target_include_directories(loader_cli SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/cli11)
target_include_directories(loader_station_options SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/cli11)
target_include_directories(station_app SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/cli11)
add_executable(qvx-flash cli/main.cpp app/win32/qvx-flash.rc)
target_link_libraries(qvx-flash PRIVATE loader_cli)

set_source_files_properties(station_app/win32/qvx-station.rc PROPERTIES
    OBJECT_DEPENDS "${windows_icon};${VELKAR_GENERATED_DIR}/qvx-bootloader.manifest")
add_executable(qvx-station WIN32 station_app/win32/main_station.cpp station_app/win32/qvx-station.rc)
target_link_libraries(qvx-station PRIVATE station_app)
add_dependencies(qvx-station qvx-flash) # each transfer runs the qvx-flash.exe beside it

include(cmake/win32_tests.cmake)
include(cmake/win32_installer.cmake)
