# Helpers shared by every folder's CMakeLists.

# The test programs' own code is compiled at -O1: it is glue around the
# libraries under test, which stay built as they ship, and GoogleTest's
# expanded assertions took twice as long to optimise at -O2 as at -O1.
set(KVORIX_TEST_OPTIMIZATION -O1)

# With GCC the test programs share one precompiled header: GoogleTest and the
# Qt Core headers that nearly every test includes, half the front end's time
# in a test unit. Made once, by a target of its own with the same flags.
function(kvorix_test_precompiled_header name)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(NOT TARGET kvorix_test_pch)
    add_library(kvorix_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestPrecompiledHeader.cpp)
    set_target_properties(kvorix_test_pch PROPERTIES AUTOMOC OFF)
    target_link_libraries(kvorix_test_pch PRIVATE GTest::gtest Qt6::Core)
    target_compile_options(kvorix_test_pch PRIVATE ${KVORIX_TEST_OPTIMIZATION} -Winvalid-pch)
    target_precompile_headers(kvorix_test_pch PRIVATE
      <gtest/gtest.h> <QString> <QByteArray> <QVariant> <QList> <QDir> <QFile> <QTemporaryDir> <QDateTime>
      <QObject> <QCoreApplication> <vector> <memory> <functional> <string>)
  endif()
  target_precompile_headers(${name} REUSE_FROM kvorix_test_pch)
  # The unit of the target's moc output is mostly empty: loading the header
  # would cost more than it saves.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # A header the compiler cannot use is said, not silently parsed again.
  target_compile_options(${name} PRIVATE -Winvalid-pch)
endfunction()

# The test programs are linked by lld where it is installed (setup.sh installs
# it): GNU ld took three times as long for each. What ships keeps the
# distribution's linker.
find_program(KVORIX_LLD ld.lld)

# The executable of a test program in build/tests, on the common test main.
function(kvorix_test_executable name sources libs)
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest Qt6::Core kvorix_test_main)
  target_compile_options(${name} PRIVATE ${KVORIX_TEST_OPTIMIZATION})
  if(KVORIX_LLD)
    target_link_options(${name} PRIVATE -fuse-ld=lld)
  endif()
  kvorix_test_precompiled_header(${name})
endfunction()

# kvorix_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l] [KILL_JOURNEYS filter])
# A GoogleTest executable whose cases are registered with CTest one by one (in a
# sanitized build, the whole program as one test). KILL_JOURNEYS names, as a
# GoogleTest filter, the cases that kill a program at moment after moment of its
# work: they are labelled kill as well, and the quick run (test.sh --quick)
# leaves them out.
function(kvorix_test name)
  cmake_parse_arguments(T "" "KILL_JOURNEYS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KVORIX_BUILD_TESTS)
    return()
  endif()
  kvorix_test_executable(${name} "${T_SOURCES}" "${T_LIBS}")
  if(KVORIX_SANITIZE)
    # A sanitized program is slow to start: one run of the whole program.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  elseif(T_KILL_JOURNEYS)
    gtest_discover_tests(${name} TEST_FILTER "-${T_KILL_JOURNEYS}"
      PROPERTIES LABELS "${T_LABELS}"
      DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_FILTER "${T_KILL_JOURNEYS}"
      PROPERTIES LABELS "kill;${T_LABELS}"
      DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name}
      PROPERTIES LABELS "${T_LABELS}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# kvorix_x11_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l] [WINDOW_MANAGER])
# A GoogleTest executable for windows where keys and focus matter: CTest runs it
# whole, once, on a virtual X server of its own (x11-server.sh) with the xcb platform; with
# WINDOW_MANAGER, under a window manager as on a desktop. Labelled x11 and the
# labels given.
function(kvorix_x11_test name)
  cmake_parse_arguments(T "WINDOW_MANAGER" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KVORIX_BUILD_TESTS)
    return()
  endif()
  find_program(KVORIX_XVFB Xvfb REQUIRED)
  kvorix_test_executable(${name} "${T_SOURCES}" "${T_LIBS}")
  set(wm)
  if(T_WINDOW_MANAGER)
    find_program(KVORIX_OPENBOX openbox REQUIRED)
    set(wm bash ${PROJECT_SOURCE_DIR}/cmake/x11-window-manager.sh)
  endif()
  add_test(NAME ${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/x11-server.sh ${wm} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS "x11;${T_LABELS}")
endfunction()

# kvorix_benchmark(NAME SOURCES ... LIBS ...)
function(kvorix_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KVORIX_BUILD_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# kvorix_module(NAME SOURCES ... LIBS ...)
# A library of the program's own that the program opens when it first needs it
# (programModulePath in foundation/core/LazyLibrary.h): modules/lib<NAME>.so
# beside the program, and a copy beside the tests and benchmarks, which open it
# from their own folders. Only its entries marked visible are exported.
function(kvorix_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${KVORIX_PROGRAM_DIR}/modules
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Linked against the C library even when it calls nothing of it directly,
  # as Debian asks of a shared library.
  target_link_libraries(${name} PRIVATE ${M_LIBS} "-Wl,--no-as-needed" c)
  set(folders)
  if(KVORIX_BUILD_TESTS)
    list(APPEND folders tests)
  endif()
  if(KVORIX_BUILD_BENCHMARKS)
    list(APPEND folders bench)
  endif()
  foreach(folder ${folders})
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${folder}/modules
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${folder}/modules/
      VERBATIM)
  endforeach()
endfunction()

# kvorix_installs_windows(TARGET SYMBOL)
# A windows library that installs the window versions of its core's services
# (message boxes, progress windows, dialogs) as a program starts, in a unit that
# nothing calls: every program and library linking TARGET links that unit too,
# by the symbol it defines. A program without windows links the core alone and
# keeps the core's own versions (a line on the error output, no window).
function(kvorix_installs_windows target symbol)
  target_link_options(${target} INTERFACE "LINKER:--undefined=${symbol}")
endfunction()
