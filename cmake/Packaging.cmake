# Installation and the Debian packages: qvx-bootloader (the windows: the loader and the
# station, their demos and their desktop files) and qvx-flash (the terminal tool, with the
# udev rule that all of them use). The station runs qvx-flash from its own folder, so it
# goes with the loader's window, whose package depends on qvx-flash of the same version:
# qvx-flash itself stays free of graphical libraries.
# `cpack -G DEB` in the build folder writes both into packages/.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS qvx-bootloader qvx-bootloader-demo qvx-station qvx-station-demo
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT bootloader)
install(TARGETS qvx-flash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT flash)

# Each window is an application of its own to the desktop: its entry, its AppStream data
# and its icon under its own name (the station's is the loader's drawing, which one of its
# own can replace alone).
foreach(application Bootloader Station)
    install(FILES app/linux/com.velkar.${application}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT bootloader)
    install(FILES packaging/com.velkar.${application}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT bootloader)
    foreach(size 16 24 32 48)
        string(LENGTH "${size}" digits)
        if(digits EQUAL 1)
            set(padded "00${size}")
        else()
            set(padded "0${size}")
        endif()
        install(FILES app/icons/icon_${padded}_256colours.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME com.velkar.${application}.png COMPONENT bootloader)
    endforeach()
    install(FILES app/icons/icon_256.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME com.velkar.${application}.png COMPONENT bootloader)
endforeach()
install(DIRECTORY samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qvx-bootloader/samples
    COMPONENT bootloader)
install(FILES packaging/70-qvx-controller.rules DESTINATION lib/udev/rules.d COMPONENT flash)
# The alerting rules for a site's Prometheus, beside the stations' figures' program.
install(FILES packaging/qvx-station-alerts.yml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/qvx-flash/prometheus COMPONENT flash)
# The stations' logs to a site's collector with rsyslog: the station's machine's side and
# the collector's, examples to copy into /etc/rsyslog.d/ and adapt.
install(FILES packaging/rsyslog-qvx-station-forward.conf packaging/rsyslog-qvx-site-collector.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qvx-flash/examples COMPONENT flash)

# Manual pages, compressed as Debian wants them: qvx-flash's is made from its --help, so
# the two cannot drift apart; the windows' pages are written by hand (the loader reads no
# command line, the station's is told with its tiles), and each demo's page is its
# window's.
set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
if(HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
    add_custom_command(OUTPUT ${man_dir}/qvx-flash.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${HELP2MAN} --no-info --section 1
            --name "flash a Velkar controller from a terminal"
            --output ${man_dir}/qvx-flash.1 $<TARGET_FILE:qvx-flash>
        COMMAND ${GZIP} -9nf ${man_dir}/qvx-flash.1
        DEPENDS qvx-flash
        VERBATIM)
    list(APPEND packaging_outputs ${man_dir}/qvx-flash.1.gz)
    install(FILES ${man_dir}/qvx-flash.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT flash)
else()
    message(WARNING "help2man not found: no manual page for qvx-flash (apt-get install help2man)")
endif()
foreach(window qvx-bootloader qvx-station)
    add_custom_command(OUTPUT ${man_dir}/${window}.1.gz ${man_dir}/${window}-demo.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${window}.1
            > ${man_dir}/${window}.1.gz
        COMMAND ${CMAKE_COMMAND} -E create_symlink ${window}.1.gz ${man_dir}/${window}-demo.1.gz
        DEPENDS packaging/${window}.1)
    list(APPEND packaging_outputs ${man_dir}/${window}.1.gz ${man_dir}/${window}-demo.1.gz)
    install(FILES ${man_dir}/${window}.1.gz ${man_dir}/${window}-demo.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT bootloader)
endforeach()
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
    COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${doc_dir}/changelog.gz
    DEPENDS packaging/changelog)
list(APPEND packaging_outputs ${doc_dir}/changelog.gz)
add_custom_target(packaging_files ALL DEPENDS ${packaging_outputs})
foreach(component bootloader flash)
    if(component STREQUAL "bootloader")
        set(package qvx-bootloader)
    else()
        set(package qvx-flash)
    endif()
    install(FILES packaging/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkar-loader)
set(CPACK_PACKAGE_VENDOR "Velkar Corporation")
set(CPACK_PACKAGE_CONTACT "Velkar Corporation <support@velkar.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_OUTPUT_FILE_PREFIX packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL bootloader flash)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_BOOTLOADER_PACKAGE_NAME qvx-bootloader)
set(CPACK_DEBIAN_FLASH_PACKAGE_NAME qvx-flash)
# Qt loads its platform plugins at run time, so no library link shows that the windows
# need them; the udev rule comes with qvx-flash, and the station runs the qvx-flash beside
# it, which must speak its own version's reports.
set(CPACK_DEBIAN_BOOTLOADER_PACKAGE_DEPENDS "qt6-qpa-plugins, qvx-flash (= ${PROJECT_VERSION})")
# System sounds are the freedesktop theme's, played by the desktop's event sound player
# or by PulseAudio's; without them the window is silent.
set(CPACK_DEBIAN_BOOTLOADER_PACKAGE_RECOMMENDS
    "sound-theme-freedesktop, gnome-session-canberra | pulseaudio-utils")
set(CPACK_COMPONENT_BOOTLOADER_DESCRIPTION
"firmware loader for Velkar controllers (windows)
Finds a Velkar field controller among the USB devices, lets the user choose a
firmware file and sends it to the controller's serial port record by record,
with progress and clear failure messages.

Also contains qvx-station, the window of a production line's programming
station: a tile for each USB slot, and one firmware file sent to every
controller plugged in, several at once, through qvx-flash.

The demos qvx-bootloader-demo and qvx-station-demo are the same windows with
simulated controllers and sample firmware files, for trying them without
hardware.")
set(CPACK_COMPONENT_FLASH_DESCRIPTION
"firmware loader for Velkar controllers (terminal tool)
qvx-flash finds a Velkar field controller, scans a firmware file and sends it
to the controller's serial port, from a terminal or a script; it needs no
graphical libraries.

Also contains the udev rule that gives the user at the seat access to a
controller's port and keeps ModemManager off it.")
include(CPack)
