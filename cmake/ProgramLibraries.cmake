# kvorix_program_libraries(PROGRAM NEEDED LOADED)
# What a program loads at its start, for the scripts that check it: its own
# entries (readelf -d) in NEEDED, and everything the dynamic linker loads with
# it, its libraries' libraries too (ldd), in LOADED. Fails the script when the
# program is missing, a tool fails or the program names no library.
function(kvorix_program_libraries program needed loaded)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "No program at '${program}'")
  endif()
  execute_process(COMMAND readelf -d "${program}" OUTPUT_VARIABLE entries RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf -d ${program} failed")
  endif()
  if(NOT entries MATCHES "\\(NEEDED\\)")
    message(FATAL_ERROR "readelf found no NEEDED entries in ${program}")
  endif()
  execute_process(COMMAND ldd "${program}" OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ldd ${program} failed")
  endif()
  set(${needed} "${entries}" PARENT_SCOPE)
  set(${loaded} "${libraries}" PARENT_SCOPE)
endfunction()
