# One GoogleTest binary per folder under tests/ (mirroring src/), linked with the
# subsystem of the same name; tests/support holds helpers shared by the tests.
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/unit_batches.cmake)
# Test code is compiled without optimisation in every tree: the code under test
# is the libraries', built with the tree's own flags, and a test file at -O2
# costs half as much again to compile (the sanitizer tree runs every suite at
# -O0 already).
set(MORVANE_TEST_CODE_OPTIONS ${MORVANE_WARNINGS} -O0)
# MinGW-w64's GCC 12 in C++23 makes std::type_info::operator== constexpr, so
# at -O0 a test file emits its own copy, and a test program that also pulls
# libstdc++.a's tinfo.o (which defines it as well) fails to link with a
# multiple definition. At -O1 the comparison is inlined and nothing clashes.
if(MINGW)
  set(MORVANE_TEST_CODE_OPTIONS ${MORVANE_WARNINGS} -O1)
endif()
# The sanitizer tree's line tables cost a test file a quarter of its compile;
# its reports still name the library code's lines, and a failing assertion
# names its own.
if(MORVANE_SANITIZE)
  list(APPEND MORVANE_TEST_CODE_OPTIONS -g0)
endif()
file(GLOB MORVANE_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(morvane_test_support STATIC ${MORVANE_TEST_SUPPORT})
# The tests' helpers are test code too, but for the benchmarks, which time
# some of their work.
if(NOT MORVANE_BENCH)
  target_compile_options(morvane_test_support PRIVATE ${MORVANE_TEST_CODE_OPTIONS})
endif()
target_include_directories(morvane_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(morvane_test_support PUBLIC morvane_shell morvane_core morvane_platform morvane_platform_harness
                      morvane_fixture_writer
                      SQLite::SQLite3 GTest::gtest)
# What the test files need to know of their build comes in a header included
# before every test file, not as definitions on the command line, and holds no
# path: a test file that does not use it then compiles to the same object in
# every build tree, so the compiler cache serves build-windows-sim with what
# build-windows compiled, and any clone with what another compiled. The
# tests find their build folder and sources at run time
# (tests/support/build_tree.h).
if(MORVANE_PLATFORM_SIM)
  set(MORVANE_SIMULATED_DEVICES_VALUE 1)
else()
  set(MORVANE_SIMULATED_DEVICES_VALUE 0)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/test_build.h.in ${CMAKE_BINARY_DIR}/generated/test_build.h @ONLY)
target_compile_options(morvane_test_support PUBLIC "SHELL:-include ${CMAKE_BINARY_DIR}/generated/test_build.h")

# The test suites of each Windows build (under wine in CI). With the simulated
# devices (build-windows-sim) the subsystems' suites run on real files, pipes
# and threads; with the real devices (build-windows, the program users get)
# the platform suite tests the Win32 devices themselves, the scan suite its
# hook logic on the real keyboard hook and the printing suite prints through
# wine's spooler, each with its tests that need no simulation.
if(WIN32 AND MORVANE_PLATFORM_SIM)
  set(MORVANE_WINDOWS_TEST_SUITES text platform core label wbdb stats niimbot printing scan ozon updates bridge shell)
elseif(WIN32)
  set(MORVANE_WINDOWS_TEST_SUITES text platform scan printing updates)
endif()

# Suites whose tests hook the session's keyboard, type on it or use its
# desktop (tray, windows) when the devices are the real ones.
set(MORVANE_WINDOWS_SESSION_SUITES platform scan)

# On Windows a named pipe's name belongs to the machine, not to a test's
# world: the tests of these subsystems serve the program's own pipe names, so
# there they run one at a time.
set(MORVANE_TESTS_ON_PIPE_NAMES ozon)

# Test binaries of these subsystems start the program or the tools.
set(MORVANE_TESTS_NEED_PROGRAM app ozon)

# The fixtures of these subsystems give the core a real statistics store.
set(MORVANE_TESTS_OPEN_STATS printing scan ozon)

# Another program that takes a pipe's name before the program does, for the
# tests of the pipe, the Ozon relay and the Windows program.
add_executable(pipe_squatter ${CMAKE_SOURCE_DIR}/tests/ozon/squatter/pipe_squatter.cpp)
target_link_libraries(pipe_squatter PRIVATE morvane_platform)
target_compile_options(pipe_squatter PRIVATE ${MORVANE_TEST_CODE_OPTIONS})
set(MORVANE_TESTS_NEED_SQUATTER platform ozon app)

# The platform tests of the chosen backend live in a folder of their own;
# those of the posix world's files and sockets stay with the posix backend.
set(MORVANE_PLATFORM_POSIX_TESTS desktop_test.cpp single_instance_test.cpp pipe_server_test.cpp)

foreach(sub ${MORVANE_SUBSYSTEMS})
  file(GLOB test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/*.cpp)
  if(sub STREQUAL "platform" AND MORVANE_PLATFORM_BACKEND STREQUAL "win32")
    foreach(posix_only ${MORVANE_PLATFORM_POSIX_TESTS})
      list(REMOVE_ITEM test_srcs ${CMAKE_SOURCE_DIR}/tests/platform/${posix_only})
    endforeach()
    file(GLOB win32_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/win32/*.cpp)
    list(APPEND test_srcs ${win32_srcs})
  endif()
  # Tests of a subsystem on real Win32 files (another program holding one).
  if(MORVANE_PLATFORM_BACKEND STREQUAL "win32" AND NOT sub STREQUAL "platform")
    file(GLOB win32_file_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/win32/*.cpp)
    list(APPEND test_srcs ${win32_file_srcs})
  endif()
  # Tests of a subsystem on the real Win32 devices (the spooler under wine).
  if(MORVANE_PLATFORM_BACKEND STREQUAL "win32" AND NOT MORVANE_PLATFORM_SIM)
    file(GLOB device_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/win32/devices/*.cpp)
    list(APPEND test_srcs ${device_srcs})
  endif()
  if(WIN32 AND NOT sub IN_LIST MORVANE_WINDOWS_TEST_SUITES)
    continue()
  endif()
  # Test files that include what this build has not.
  set(missing "")
  if(WIN32)
    # The in-process vendor serves HTTPS, which MinGW's cpp-httplib cannot:
    # its tests stay with the Linux builds.
    list(APPEND missing "updates_fixture.h" "fixtures/update_vendor/")
  endif()
  if(NOT MORVANE_PLATFORM_SIM)
    # Real devices: a test written against a simulation has nothing to drive,
    # whether it includes a simulation's header or a header of its folder that does.
    list(APPEND missing "platform/sim/")
    file(GLOB test_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/*.h)
    foreach(header ${test_headers})
      file(STRINGS ${header} sim_includes REGEX "#include \"platform/sim/")
      if(sim_includes)
        get_filename_component(header_name ${header} NAME)
        list(APPEND missing "${header_name}")
      endif()
    endforeach()
  endif()
  if(missing)
    list(JOIN missing "|" missing)
    foreach(src ${test_srcs})
      file(STRINGS ${src} missing_includes REGEX "#include \"(${missing})")
      if(missing_includes)
        list(REMOVE_ITEM test_srcs ${src})
      endif()
    endforeach()
  endif()
  if(test_srcs)
    morvane_batches(test_batches test-batches ${test_srcs})
    # The files themselves stay in the target for the IDE; the batches compile them.
    set_source_files_properties(${test_srcs} PROPERTIES HEADER_FILE_ONLY ON)
    add_executable(test_${sub} ${test_batches} ${test_srcs})
    target_include_directories(test_${sub} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(test_${sub} PRIVATE morvane_${sub} morvane_test_support
                          GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_options(test_${sub} PRIVATE ${MORVANE_TEST_CODE_OPTIONS})
    if(sub IN_LIST MORVANE_TESTS_OPEN_STATS)
      target_link_libraries(test_${sub} PRIVATE morvane_stats)
    endif()
    if(sub IN_LIST MORVANE_TESTS_NEED_PROGRAM)
      add_dependencies(test_${sub} morvane)
    endif()
    if(sub IN_LIST MORVANE_TESTS_NEED_SQUATTER)
      add_dependencies(test_${sub} pipe_squatter)
    endif()
    set(test_properties TIMEOUT 300)
    if(WIN32 AND NOT MORVANE_PLATFORM_SIM AND sub IN_LIST MORVANE_WINDOWS_SESSION_SUITES)
      # The real keyboard and desktop are the whole session's: one test at a time.
      list(APPEND test_properties RESOURCE_LOCK windows_session)
    endif()
    if(WIN32 AND sub IN_LIST MORVANE_TESTS_ON_PIPE_NAMES)
      list(APPEND test_properties RESOURCE_LOCK windows_pipe_names)
    endif()
    # HttpLoopback* need the server that Http.* (below) run them beside.
    gtest_discover_tests(test_${sub} DISCOVERY_TIMEOUT 60 TEST_FILTER -*HttpLoopback*
                         PROPERTIES ${test_properties})
  endif()
endforeach()

# The platform tests load the program's icon from their own program file,
# which carries the program's resources for it.
if(TARGET test_platform AND TARGET morvane_resources)
  target_link_libraries(test_platform PRIVATE morvane_resources)
endif()

# The Win32 tests start a program of their own (shell execute, the browser's
# address, standard input and output through pipes, another program holding a
# file), beside them.
if(TARGET test_platform AND WIN32)
  add_executable(platform_helper ${CMAKE_SOURCE_DIR}/tests/platform/win32/helper/platform_helper.cpp)
  target_link_libraries(platform_helper PRIVATE morvane_platform morvane_platform_harness)
  target_compile_options(platform_helper PRIVATE ${MORVANE_TEST_CODE_OPTIONS})
  # A windowed program, as the browser it stands in for is: a console program
  # started by the shell gets a console window, which takes the focus from
  # the window in front, and a tray menu that the test opens at that moment
  # closes at once.
  set_target_properties(platform_helper PROPERTIES WIN32_EXECUTABLE ON)
  foreach(t test_platform test_core test_stats)
    if(TARGET ${t})
      add_dependencies(${t} platform_helper)
    endif()
  endforeach()
endif()

# The Windows program users get, end to end under wine: a scan and an Ozon
# acceptance printed on the real spooler, and its tray. The tests take the
# session's keyboard, tray and http association and start the one instance
# the program allows: one at a time, with nothing beside them.
if(TARGET platform_helper AND NOT MORVANE_PLATFORM_SIM)
  file(GLOB windows_program_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
  add_executable(test_windows_program ${windows_program_srcs})
  target_link_libraries(test_windows_program PRIVATE morvane_label morvane_test_support
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(test_windows_program PRIVATE ${MORVANE_TEST_CODE_OPTIONS})
  add_dependencies(test_windows_program morvane platform_helper pipe_squatter)
  gtest_discover_tests(test_windows_program DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE RESOURCE_LOCK windows_session)
endif()

# The setup program: installation, update, uninstall, each on a new computer.
if(TARGET platform_helper AND TARGET morvane_setup)
  include(cmake/setup_tests.cmake)
endif()

# The includes of src/ follow the floors, the subsystem table and the
# platform layer's rooms; each other test shows the check naming the one
# kind of breach a small tree under tests/structure/ holds, and only that.
add_test(NAME Structure.IncludesRunDownward
         COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
set(structure_breaches
  "UpwardIncludesAreNamed:upward:core/record.h includes scan/scan_hook.h: scan is above core\n *wbdb/lookup.h includes scan/scan_order.h: the subsystem table does not let wbdb call scan"
  "ContractIncludingBackendIsNamed:contract_backend:platform/pipe.h includes platform/posix/pipe_path.h: a contract includes no backend"
  "SimulationIncludingBackendIsNamed:sim_backend:platform/sim/spooler_device.cpp includes platform/win32/wide.h: a simulation includes neither backend"
  "BackendIncludingTheOtherIsNamed:backend_backend:platform/posix/pipe_server.cpp includes platform/win32/overlapped_io.h: one backend includes no other"
  "BridgeRoomBreachesAreNamed:bridge_room:bridge/json_routes.cpp includes shell/app.h: shell is above bridge\n *ozon/relay.cpp includes bridge/bridge.h: the subsystem table does not let ozon call bridge"
  "ProductIncludingHarnessIsNamed:product_harness:scan/scan_hook.cpp includes platform/win32/harness/wine.h: product code includes no harness")
foreach(breach ${structure_breaches})
  string(REGEX MATCH "^([^:]+):([^:]+):(.*)$" parts "${breach}")
  add_test(NAME Structure.${CMAKE_MATCH_1}
           COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${CMAKE_SOURCE_DIR}/tests/structure/${CMAKE_MATCH_2}
                   -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
  set_tests_properties(Structure.${CMAKE_MATCH_1} PROPERTIES PASS_REGULAR_EXPRESSION
    "Includes against the layering:[ \n]+${CMAKE_MATCH_3}[ \n]*$")
endforeach()

# The HTTP client and the update check against a real HTTPS server on
# loopback, which the script starts around the suite (through wine for the
# Windows build).
foreach(http_case platform:Loopback updates:UpdateCheck)
  string(REPLACE ":" ";" http_case ${http_case})
  list(GET http_case 0 sub)
  list(GET http_case 1 name)
  if(TARGET test_${sub})
    add_test(NAME Http.${name}
             COMMAND ${CMAKE_SOURCE_DIR}/fixtures/https_loopback/with_server ${CMAKE_CROSSCOMPILING_EMULATOR}
                     $<TARGET_FILE:test_${sub}> --gtest_filter=*HttpLoopback*)
    set_tests_properties(Http.${name} PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|Running 0 tests")
  endif()
endforeach()

# The updater tests run the local vendor service in process, on its fixture set
# (update-fixtures/ of the build folder).
foreach(t test_updates test_app)
  if(TARGET ${t} AND TARGET morvane_update_vendor)
    target_link_libraries(${t} PRIVATE morvane_update_vendor)
    add_dependencies(${t} update_fixtures)
  endif()
endforeach()

# The Windows leg compiles every file outside src/platform/posix/ for real,
# with the project's warnings and the POSIX headers that MinGW-w64 has
# refused (cmake/windows.cmake). This case shows, on a small tree, the same
# compiler and refusal in syntax-only mode naming a POSIX header above the
# platform layer and passing over platform/posix/. Third-party headers are
# Debian's native ones, linked into one folder so that no native system
# header comes with them; a syntax check needs nothing more.
find_program(MORVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(WIN32)
elseif(MORVANE_MINGW_CXX)
  set(shim ${CMAKE_BINARY_DIR}/windows-syntax-include)
  file(MAKE_DIRECTORY ${shim})
  foreach(header nlohmann httplib.h sqlite3.h sodium.h sodium unicode zlib.h zconf.h png.h pngconf.h
          pnglibconf.h brotli zip.h zipconf.h ft2build.h freetype)
    find_path(dir_of_${header} NAMES ${header} PATHS /usr/include /usr/include/freetype2 NO_CACHE)
    if(NOT dir_of_${header})
      message(FATAL_ERROR "the Windows syntax check needs ${header}")
    endif()
    file(CREATE_LINK ${dir_of_${header}}/${header} ${shim}/${header} SYMBOLIC)
  endforeach()
  set(windows_flags ${MORVANE_WARNINGS} -isystem ${shim} -I${CMAKE_BINARY_DIR}/generated)
  list(JOIN windows_flags " " windows_flags)  # one argument; the script splits it again
  add_test(NAME Structure.WindowsSyntaxRefusesPosixHeaders
           COMMAND ${CMAKE_COMMAND} -DCOMPILER=${MORVANE_MINGW_CXX} -DSRC_DIR=${CMAKE_SOURCE_DIR}/tests/structure/windows
                   "-DFLAGS=${windows_flags}" -P ${CMAKE_SOURCE_DIR}/cmake/check_windows_syntax.cmake)
  set_tests_properties(Structure.WindowsSyntaxRefusesPosixHeaders PROPERTIES
    PASS_REGULAR_EXPRESSION "Not valid for the Windows build:[ \n]+core/clock_now.cpp:[ \n]+[^\n]*unistd.h is a POSIX header"
    FAIL_REGULAR_EXPRESSION "record.cpp|socket.cpp")
else()
  message(WARNING "x86_64-w64-mingw32-g++-posix not found (scripts/setup installs it): no Windows syntax check")
endif()

# The Windows program under wine, seen from Linux as a user's other programs
# see it: headless, its files, its bridge, the browser's host relay, its end.
if(WIN32 AND MORVANE_PLATFORM_SIM)
  add_test(NAME WindowsProgram.HeadlessUnderWine
           COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/windows/program_under_wine.py
                   ${CMAKE_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:morvane>)
  # The prefix's %APPDATA% is the one wine gives every program of it.
  set_tests_properties(WindowsProgram.HeadlessUnderWine PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
endif()

# The tools of tools/ against half-written and broken world files (they run on
# this machine; under wine their Windows copies read the same files).
if(MORVANE_PLATFORM_SIM AND NOT WIN32)
  add_test(NAME Tools.BrokenWorldFiles
           COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/tools/broken_world_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(Tools.BrokenWorldFiles PROPERTIES TIMEOUT 120)
endif()
