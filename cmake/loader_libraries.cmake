# The loader's own libraries, the same in the Linux and the Windows build. Each build
# first declares its platform layer: velkar_platform_core (what needs no windows) and
# velkar_platform (windows and dialogs over it); the Windows build has one library for
# both.

add_library(loader_state STATIC state/LoaderState.cpp state/Progress.cpp)
target_link_libraries(loader_state PUBLIC velkar_platform_core)

add_library(loader_discovery STATIC
    discovery/FindController.cpp
    discovery/PresentUsbDevices.cpp
    discovery/UsbSerialPorts.cpp
    discovery/ControllerWatch.cpp
)
target_link_libraries(loader_discovery PUBLIC loader_state)

add_library(loader_firmware STATIC
    firmware/FirmwareFileCheck.cpp
    firmware/FirmwareFileRefusal.cpp
    firmware/FirmwareRecords.cpp
    firmware/IntelHexCheck.cpp
    firmware/ScanFirmwareFile.cpp
    firmware/WholeFileScan.cpp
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
    app/OpenArrivingFile.cpp
    app/OnSendToController.cpp
    app/OnDeviceChange.cpp
    app/PortChangeNotification.cpp
    app/Resources.cpp
    app/StatusFontOwner.cpp
)
target_link_libraries(loader_app PUBLIC loader_discovery loader_programming loader_firmware
    loader_state velkar_platform)
target_include_directories(loader_app PRIVATE ${VELKAR_GENERATED_DIR})

# JSON text for scripts: the terminal tool's results and the station's log.
add_library(loader_json STATIC platform/services/json.cpp)
target_link_libraries(loader_json PUBLIC velkar_platform_core)

# The station: many controllers programmed at once, each transfer a process of its own,
# for any front end.
add_library(loader_station STATIC
    station/TransferStatus.cpp
    station/TransferReport.cpp
    station/StationTransfer.cpp
    station/StationLog.cpp
    station/StationLogReader.cpp
    station/StationFirmware.cpp
    station/FirmwareChangeWatch.cpp
    station/StationUnits.cpp
    station/OperatorAdvice.cpp
    station/StationMetrics.cpp
    station/MetricsFile.cpp
    station/Station.cpp
)
target_link_libraries(loader_station PUBLIC loader_discovery loader_programming loader_firmware
    loader_json loader_state velkar_platform_sha256)
target_include_directories(loader_station PRIVATE ${VELKAR_GENERATED_DIR})
# The station's options, read alike from every front end's command line (CLI11).
add_library(loader_station_options STATIC station/StationOptions.cpp)
target_link_libraries(loader_station_options PUBLIC loader_station)

# qvx-flash: the same loader from a terminal.
add_library(loader_cli STATIC
    cli/FlashCommand.cpp
    cli/CommandOutput.cpp
    cli/ListCommand.cpp
    cli/ScanCommand.cpp
    cli/SendCommand.cpp
    cli/UnitAtPort.cpp
    cli/ProgressLine.cpp
    cli/RecordRate.cpp
    cli/StationTable.cpp
    cli/StationCommand.cpp
)
target_link_libraries(loader_cli PUBLIC loader_station_options loader_station loader_discovery loader_programming
    loader_firmware loader_state loader_json velkar_platform_sha256)
target_include_directories(loader_cli PRIVATE ${VELKAR_GENERATED_DIR})

# What the production line's window shows of a station, worked out without any window:
# a tile per slot, the counters, the file, a slot's history from the log.
add_library(station_window STATIC
    station_window/SlotOrder.cpp
    station_window/TileLook.cpp
    station_window/SlotBoard.cpp
    station_window/StationHeader.cpp
    station_window/SlotHistory.cpp
    station_window/SlotNames.cpp
    station_window/TileGrid.cpp
)
target_link_libraries(station_window PUBLIC loader_station loader_firmware)

# qvx-station: the production line's window over the station, on either side's windows.
add_library(station_app STATIC
    station_app/StationResources.cpp
    station_app/StationCommandLine.cpp
    station_app/TilePainter.cpp
    station_app/CSlotDlg.cpp
    station_app/CStationDlg.cpp
    station_app/StationHeaderView.cpp
    station_app/StationRun.cpp
    station_app/StationTiles.cpp
    station_app/CStationApp.cpp
)
target_link_libraries(station_app PUBLIC station_window loader_station_options velkar_platform)
