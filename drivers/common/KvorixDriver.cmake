# kvorix_driver(NAME SOURCES ... [LIBS ...])
# A terminal-driver library NAME.so in bin/drivers/: the family's sources on the
# common framework, showing nothing but the 47 exports, and unloadable again
# (no unique symbols that would pin it in memory).
include_guard(GLOBAL)

function(kvorix_driver_hardening target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
endfunction()

function(kvorix_driver name)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  set(KVORIX_DRIVER_EXPORT_MAP ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/driver_exports.map)
  add_library(${name} MODULE ${D_SOURCES})
  kvorix_driver_hardening(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${KVORIX_PROGRAM_DIR}/drivers
    LINK_DEPENDS ${KVORIX_DRIVER_EXPORT_MAP})
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${KVORIX_DRIVER_EXPORT_MAP}"
    "LINKER:--no-undefined")
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,driver_common>" ${D_LIBS})
endfunction()
