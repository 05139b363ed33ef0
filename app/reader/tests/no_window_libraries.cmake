# Fails when the unattended reader loads, directly or through another library,
# Qt's widgets or graphics or any library of the X window system: it runs where
# no X server is and none is installed. Run as
#   cmake -DPROGRAM=<kvorix-reader> -P no_window_libraries.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/ProgramLibraries.cmake)
kvorix_program_libraries("${PROGRAM}" needed loaded)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]+)\\]" entries "${needed}")
string(REGEX MATCHALL "(^|\n)[\t ]*[^\t\n ]+" names "${loaded}")
set(windowed "^lib(Qt6Widgets|Qt6Gui|Qt6OpenGL|Qt6XcbQpa|X[A-Za-z0-9]*|xcb[-a-z0-9_]*|xkbcommon-x11|GLX|ICE|SM)[.]so")
set(found)
foreach(name ${entries} ${names})
  string(REGEX REPLACE "^.*\\[|\\]$" "" name "${name}")
  string(STRIP "${name}" name)
  if(name MATCHES "${windowed}")
    list(APPEND found "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES found)
if(found)
  message(FATAL_ERROR "The reader loads libraries of windows: ${found}")
endif()
list(LENGTH entries count)
message(STATUS "${count} libraries linked, none of windows or X")
