# Fails when the unattended reader loads, directly or through another library,
# Qt's widgets or graphics or any library of the X window system: it runs where
# no X server is and none is installed. Each program or library of PROGRAMS is
# judged by what it names and what the dynamic linker loads with it; with
# PROBE (DriverMapsProbe.cpp) and its arguments, also by what a process of the
# reader's code maps once it has opened the drivers. Run as
#   cmake -DPROGRAMS=<kvorix-reader>;<driver>.so... [-DPROBE=<probe>;<program folder>;<driver>...]
#         -P no_window_libraries.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/ProgramLibraries.cmake)
set(windowed "^lib(Qt6Widgets|Qt6Gui|Qt6OpenGL|Qt6XcbQpa|X[A-Za-z0-9]*|xcb[-a-z0-9_]*|xkbcommon-x11|GLX|ICE|SM)[.]so")

# The names of the list that are libraries of windows.
function(windowed_names out)
  set(found)
  foreach(name ${ARGN})
    string(REGEX REPLACE "^.*\\[|\\]$" "" name "${name}")
    string(STRIP "${name}" name)
    get_filename_component(name "${name}" NAME)
    if(name MATCHES "${windowed}")
      list(APPEND found "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(JOIN found ", " found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures)
foreach(program ${PROGRAMS})
  kvorix_program_libraries("${program}" needed loaded)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]+)\\]" entries "${needed}")
  string(REGEX MATCHALL "(^|\n)[\t ]*[^\t\n ]+" names "${loaded}")
  windowed_names(found ${entries} ${names})
  get_filename_component(shown "${program}" NAME)
  if(found)
    list(APPEND failures "${shown} loads libraries of windows: ${found}")
  else()
    list(LENGTH entries count)
    message(STATUS "${shown}: ${count} libraries linked, none of windows or X")
  endif()
endforeach()

if(PROBE)
  execute_process(COMMAND ${PROBE} OUTPUT_VARIABLE mapped ERROR_VARIABLE error RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The probe failed (${failed}): ${error}")
  endif()
  string(STRIP "${mapped}" mapped)
  string(REPLACE "\n" ";" files "${mapped}")
  windowed_names(found ${files})
  list(SUBLIST PROBE 2 -1 drivers)
  # The check holds only if the drivers were mapped at all.
  foreach(driver ${drivers})
    if(NOT mapped MATCHES "/${driver}[.]so(\n|$)")
      list(APPEND failures "the probe did not map ${driver}.so")
    endif()
  endforeach()
  if(found)
    list(APPEND failures "the reader maps libraries of windows once it opened ${drivers}: ${found}")
  else()
    list(LENGTH files count)
    message(STATUS "after opening ${drivers}: ${count} files mapped, none of windows or X")
  endif()
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
