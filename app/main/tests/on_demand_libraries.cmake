# Fails when the program loads at its start (links, directly or through another
# library) one of the libraries it opens only when first used. Run as
#   cmake -DPROGRAM=<kvorix> -P on_demand_libraries.cmake
# Each of these would slow every start and cost memory while the program idles.
set(on_demand
  libcurl            # mail: the mail module
  libgmime           # mail: the mail module
  libfbclient        # Firebird: FirebirdClient.h
  libxlsxwriter      # .xlsx exports: XlsxWriterLibrary.h
  libminizip         # .odt exports: MinizipLibrary.h
  libzint            # barcodes of reports: ZintLibrary.h
  libsodium          # passwords: SodiumLibrary.h
  libQt6Charts       # charts of reports: the chart module
  libQt6PrintSupport # printing: the print module (ReportPrintModule.h)
  libcups            # printing, through Qt Print Support
  libQt6Network      # the terminal broker's connection: the network module (BrokerSocket.h)
  libgssapi_krb5     # through Qt Network
  libproxy           # through Qt Network
  liblua)            # never the program's

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/ProgramLibraries.cmake)
kvorix_program_libraries("${PROGRAM}" needed loaded)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" entries "${needed}")
set(found)
foreach(library ${on_demand})
  if(needed MATCHES "\\[${library}[.-][^]]*\\]" OR loaded MATCHES "(^|[\t\n ])${library}[.-][^ \n]*")
    string(STRIP "${CMAKE_MATCH_0}" match)
    list(APPEND found "${match}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "The program loads at its start what it should open at first use: ${found}")
endif()
list(LENGTH entries count)
message(STATUS "${count} libraries linked, none of: ${on_demand}")
