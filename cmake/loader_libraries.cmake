# The loader's own libraries, the same in the Linux and the Windows build. Each build
# first declares its platform layer: velkar_platform_core (what needs no windows) and
# velkar_platform (windows and dialogs over it); the Windows build has one library for
# both.

add_library(loader_state STATIC app/LoaderState.cpp app/StatusFontOwner.cpp app/Progress.cpp)
target_link_libraries(loader_state PUBLIC velkar_platform_core)

add_library(loader_discovery STATIC discovery/FindController.cpp discovery/PresentUsbDevices.cpp)
target_link_libraries(loader_discovery PUBLIC loader_state)

add_library(loader_firmware STATIC
    firmware/FirmwareFileRefusal.cpp
    firmware/FirmwareRecords.cpp
    firmware/ScanFirmwareFile.cpp
)
target_link_libraries(loader_firmware PUBLIC loader_state)

add_library(loader_programming STATIC
    programming/ReportFailure.cpp
    programming/PortChannel.cpp
    programming/TransferWorker.cpp
    programming/TransferMonitor.cpp
)
target_link_libraries(loader_programming PUBLIC loader_firmware loader_state)

add_library(loader_app STATIC
    app/CQVXBootloaderApp.cpp
    app/CQVXBootloaderDlg.cpp
    app/CAboutDlg.cpp
    app/OnOpenFile.cpp
    app/OnSendToController.cpp
    app/Resources.cpp
)
target_link_libraries(loader_app PUBLIC loader_discovery loader_programming loader_firmware
    loader_state velkar_platform)
target_include_directories(loader_app PRIVATE ${VELKAR_GENERATED_DIR})

# qvx-flash: the same loader from a terminal.
add_library(loader_cli STATIC
    cli/FlashCommand.cpp
    cli/CommandOutput.cpp
    cli/FirmwareFileCheck.cpp
    cli/JsonOutput.cpp
    cli/ListCommand.cpp
    cli/ScanCommand.cpp
    cli/SendCommand.cpp
    cli/ProgressLine.cpp
    cli/UsbSerialPorts.cpp
    cli/RecordRate.cpp
    cli/TerminalColumns.cpp
    cli/StopSignals.cpp
    cli/TransferReport.cpp
    cli/Sha256.cpp
    cli/StationLog.cpp
    cli/StationTable.cpp
    cli/StationTransfer.cpp
    cli/StationUnits.cpp
    cli/StationCommand.cpp
)
target_link_libraries(loader_cli PUBLIC loader_discovery loader_programming loader_firmware
    loader_state)
target_include_directories(loader_cli PRIVATE ${VELKAR_GENERATED_DIR})
