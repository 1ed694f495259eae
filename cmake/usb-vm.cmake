# Programs that scripts/usb-vm.sh runs inside its virtual machine, against the real
# Linux USB stack. The script builds them; they are not part of the default build.
add_executable(usb-window-scan EXCLUDE_FROM_ALL tools/usb_window_scan.cpp)
target_link_libraries(usb-window-scan PRIVATE loader_app)
