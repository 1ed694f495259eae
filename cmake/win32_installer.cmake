# qvx-bootloader-setup.exe: the NSIS installer of the three programs.
set(installer ${CMAKE_BINARY_DIR}/qvx-bootloader-setup.exe)
add_custom_command(OUTPUT ${installer}
    COMMAND makensis -V2 -DBUILD_DIR=${CMAKE_BINARY_DIR} -DICON=${windows_icon}
        -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${VELKAR_VERSION_QUAD} -DOUTFILE=${installer}
        ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/qvx-bootloader.nsi
    DEPENDS app/win32/qvx-bootloader.nsi qvx-bootloader qvx-flash qvx-station ${windows_icon}
    VERBATIM)
add_custom_target(installer ALL DEPENDS ${installer})
