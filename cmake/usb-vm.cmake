# Programs that scripts/usb-vm.sh runs inside its virtual machine, against the real
# Linux USB stack. The script builds them; they are not part of the default build.
add_executable(usb-window-scan EXCLUDE_FROM_ALL tools/usb_window_scan.cpp tools/usb_window.cpp)
target_link_libraries(usb-window-scan PRIVATE loader_app)
add_executable(usb-window-watch EXCLUDE_FROM_ALL tools/usb_window_watch.cpp
    tools/usb_window.cpp)
target_link_libraries(usb-window-watch PRIVATE loader_app)

add_executable(simulated-controller EXCLUDE_FROM_ALL tools/simulated_controller_main.cpp)
target_link_libraries(simulated-controller PRIVATE simulated_controller)

add_executable(usb-transfer-benchmark EXCLUDE_FROM_ALL bench/usb_transfer_benchmark.cpp)
target_link_libraries(usb-transfer-benchmark PRIVATE transfer_benchmark_setup)
