# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build folder; `bash package.sh` from the sources).
#
#   <prefix>/bin/                          the programs (kvorix_install_program)
#   <prefix>/lib/<multiarch>/kvorix/       drivers/, drivers/ParamsEd/, drivers/Windows/, modules/
#   <prefix>/share/kvorix/                 kvorix.sdf, kvorix.rdf, locale/, help/
#   <prefix>/share/applications, icons, metainfo, man/man1, doc/kvorix
#
# The installed program finds these folders from its own (foundation/core/
# ProgramLayout.h) and writes nothing below the prefix. Included once every
# target exists.
include_guard(GLOBAL)

set(KVORIX_INSTALL_LIBRARY_DIR ${KVORIX_INSTALL_LIBDIR}/kvorix)
set(KVORIX_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kvorix)
# Loaded libraries are not programs: no executable bit (Debian policy 8.1).
set(KVORIX_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# systemd's folders of units: Debian 12 keeps the system's units in /lib.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(KVORIX_SYSTEM_UNIT_DIR /lib/systemd/system)
else()
  set(KVORIX_SYSTEM_UNIT_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()
set(KVORIX_USER_UNIT_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/user)

# kvorix_install_program(TARGET [SYSTEM_UNITS unit...] [USER_UNITS unit...])
# A program of the package in <prefix>/bin, with the systemd units that run it
# (files of the source tree, installed as they are; the package does not
# enable them). Another program of the package is added here with one call.
function(kvorix_install_program target)
  cmake_parse_arguments(P "" "" "SYSTEM_UNITS;USER_UNITS" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(P_SYSTEM_UNITS)
    install(FILES ${P_SYSTEM_UNITS} DESTINATION ${KVORIX_SYSTEM_UNIT_DIR})
  endif()
  if(P_USER_UNITS)
    install(FILES ${P_USER_UNITS} DESTINATION ${KVORIX_USER_UNIT_DIR})
  endif()
endfunction()

# kvorix_install_libraries(FOLDER target...)
# Libraries the program loads, in <prefix>/lib/<multiarch>/kvorix/FOLDER.
function(kvorix_install_libraries folder)
  foreach(target ${ARGN})
    install(TARGETS ${target} LIBRARY DESTINATION ${KVORIX_INSTALL_LIBRARY_DIR}/${folder}
            PERMISSIONS ${KVORIX_LIBRARY_PERMISSIONS})
  endforeach()
endfunction()

if(KVORIX_DRIVERS_ONLY)
  return()
endif()

kvorix_install_program(kvorix)
# The unattended reader, with its units for systemd (as a system service under
# the user kvorix, or as a user's service) and its manual page.
set(KVORIX_READER_UNITS kvorix-reader.service kvorix-reader-once.service kvorix-reader.timer)
list(TRANSFORM KVORIX_READER_UNITS PREPEND ${PROJECT_SOURCE_DIR}/app/reader/systemd/system/ OUTPUT_VARIABLE reader_system)
list(TRANSFORM KVORIX_READER_UNITS PREPEND ${PROJECT_SOURCE_DIR}/app/reader/systemd/user/ OUTPUT_VARIABLE reader_user)
kvorix_install_program(kvorix-reader SYSTEM_UNITS ${reader_system} USER_UNITS ${reader_user})
install(FILES ${KVORIX_READER_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
kvorix_install_libraries(drivers ${KVORIX_SHIPPED_DRIVERS})
list(TRANSFORM KVORIX_SHIPPED_DRIVERS APPEND _PE OUTPUT_VARIABLE shipped_editors)
kvorix_install_libraries(drivers/ParamsEd ${shipped_editors})
kvorix_install_libraries(drivers/Windows Tarnik_Windows)
kvorix_install_libraries(modules kvorix_network kvorix_report_charts kvorix_print kvorix_mail)

install(FILES ${KVORIX_PROGRAM_DIR}/kvorix.sdf ${KVORIX_PROGRAM_DIR}/kvorix.rdf DESTINATION ${KVORIX_INSTALL_DATA_DIR})
install(DIRECTORY ${KVORIX_PROGRAM_DIR}/locale ${KVORIX_PROGRAM_DIR}/help DESTINATION ${KVORIX_INSTALL_DATA_DIR})

# The desktop's files (data/desktop/CMakeLists.txt builds them).
install(FILES ${KVORIX_DESKTOP_DIR}/${KVORIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KVORIX_DESKTOP_DIR}/${KVORIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${KVORIX_DESKTOP_DIR}/icons DESTINATION ${CMAKE_INSTALL_DATADIR})
install(FILES ${KVORIX_DESKTOP_DIR}/kvorix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KVORIX_DESKTOP_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/data/package/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kvorix)

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvorix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kvorix <kvorix@torven.cz>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time and attendance system for small firms")
# The long description below the summary, one paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kvorix keeps a firm's persons and their cards, reads the punches and event
logs of attendance terminals of the Tarnik, Orvel and Ombrel families, sends
the terminals their settings, persons and time, and prints and exports
reports of the attendance. Its data are kept in a SQLite file of the user or
in a Firebird database shared by the computers of the firm.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Besides what the linked libraries need (dpkg-shlibdeps): the program shows no
# window without Qt's platform plugins, keeps its own database through Qt's
# SQLite driver and checks passwords with libsodium (opened at the first
# password, so dpkg-shlibdeps does not see it). What else it opens at first use
# is recommended: without it only the feature that needs it fails, with a
# message naming the library (a Firebird database, barcodes, spreadsheet and
# word-processor exports, Qt's own Czech texts, help pages in the browser);
# gbak is needed for Firebird backups only.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libsodium23")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6sql6-ibase, libfbclient2, libzint2.11, libxlsxwriter4, libminizip1, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-utils")
include(CPack)
