# The product's version everywhere comes from project(VERSION): the programs include the
# generated version.h; the manifest and the installer need all four numbers. The
# programs' own version resource keeps its fixed numbers (app/win32/version.rc).
set(VELKAR_VERSION_QUAD "")
foreach(part MAJOR MINOR PATCH TWEAK)
    set(number "${PROJECT_VERSION_${part}}")
    if(number STREQUAL "")
        set(number 0)
    endif()
    list(APPEND VELKAR_VERSION_QUAD ${number})
endforeach()
list(JOIN VELKAR_VERSION_QUAD "." VELKAR_VERSION_QUAD)
set(VELKAR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../app/version.h.in ${VELKAR_GENERATED_DIR}/version.h)
