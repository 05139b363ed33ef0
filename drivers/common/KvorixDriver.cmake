# kvorix_driver(NAME SOURCES ... [LIBS ...])
# A terminal-driver library NAME.so in bin/drivers/: the family's sources on the
# common framework, showing nothing but the 47 exports, readCurrentKeyIDSupported, userListKept, historyRedelivery, historyRecordKept and requestStop, and unloadable again
# (no unique symbols that would pin it in memory).
#
# kvorix_driver_editor(NAME SOURCES ... [LIBS ...])
# A parameter-editor library NAME.so in bin/drivers/ParamsEd/, showing nothing
# but editParams.
#
# kvorix_driver_windows(NAME SOURCES ... [LIBS ...])
# A driver's windows plug-in NAME.so in bin/drivers/Windows/, showing nothing
# but driverWindows: the driver opens it only where windows can be shown, so
# that the driver itself links no library of windows.
#
# A driver finds its editor and its other files beside itself (DriverFolder.h
# says how tests arrange them); nothing here or in the libraries reads a test
# switch.
include_guard(GLOBAL)

function(kvorix_driver_hardening target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  # GCC marks some template statics as unique symbols, which dlclose can never
  # unload; other compilers make no such symbols.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

# Links a driver or editor library that shows only the symbols of the map.
function(kvorix_driver_link target map)
  set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  # Every symbol must be resolved inside the library or its libraries, except
  # in a sanitized build, whose libraries leave the sanitizer's run-time to the
  # program that loads them.
  if(NOT KVORIX_SANITIZE)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

function(kvorix_driver name)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${D_SOURCES})
  kvorix_driver_hardening(${name})
  kvorix_driver_link(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/driver_exports.map)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KVORIX_PROGRAM_DIR}/drivers)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,driver_common>" ${D_LIBS})
endfunction()

function(kvorix_driver_editor name)
  cmake_parse_arguments(E "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${E_SOURCES})
  kvorix_driver_hardening(${name})
  kvorix_driver_link(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/editor_exports.map)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KVORIX_PROGRAM_DIR}/drivers/ParamsEd)
  target_link_libraries(${name} PRIVATE ${E_LIBS})
endfunction()

function(kvorix_driver_windows name)
  cmake_parse_arguments(W "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${W_SOURCES})
  kvorix_driver_hardening(${name})
  kvorix_driver_link(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_exports.map)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KVORIX_PROGRAM_DIR}/drivers/Windows)
  target_link_libraries(${name} PRIVATE ${W_LIBS})
endfunction()
