# One GoogleTest binary per folder under tests/ (mirroring src/), linked with the
# subsystem of the same name; tests/support holds helpers shared by the tests.
include(GoogleTest)
file(GLOB MORVANE_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(morvane_test_support STATIC ${MORVANE_TEST_SUPPORT})
target_include_directories(morvane_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(morvane_test_support PUBLIC morvane_shell morvane_core morvane_platform morvane_platform_harness
                      morvane_fixture_writer
                      SQLite::SQLite3 GTest::gtest)
target_compile_definitions(morvane_test_support PUBLIC
  MORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}" MORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  MORVANE_EXECUTABLE_SUFFIX="${CMAKE_EXECUTABLE_SUFFIX}")

# The test suites of each Windows build (under wine in CI). With the simulated
# devices (build-windows-sim) the subsystems' suites run on real files, pipes
# and threads; with the real devices (build-windows, the program users get)
# the platform suite tests the Win32 devices themselves.
if(WIN32 AND MORVANE_PLATFORM_SIM)
  set(MORVANE_WINDOWS_TEST_SUITES text platform core label wbdb stats niimbot printing scan ozon)
elseif(WIN32)
  set(MORVANE_WINDOWS_TEST_SUITES text platform)
endif()

# On Windows a named pipe's name belongs to the machine, not to a test's
# world: the tests of these subsystems serve the program's own pipe names, so
# there they run one at a time.
set(MORVANE_TESTS_ON_PIPE_NAMES ozon)

# Test binaries of these subsystems start the program or the tools.
set(MORVANE_TESTS_NEED_PROGRAM app ozon)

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
    if(NOT MORVANE_PLATFORM_SIM)
      file(GLOB device_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/win32/devices/*.cpp)
      list(APPEND win32_srcs ${device_srcs})
    endif()
    list(APPEND test_srcs ${win32_srcs})
  endif()
  if(WIN32 AND NOT sub IN_LIST MORVANE_WINDOWS_TEST_SUITES)
    continue()
  endif()
  if(NOT MORVANE_PLATFORM_SIM)
    # Real devices: a test written against a simulation has nothing to drive.
    foreach(src ${test_srcs})
      file(STRINGS ${src} sim_includes REGEX "#include \"platform/sim/")
      if(sim_includes)
        list(REMOVE_ITEM test_srcs ${src})
      endif()
    endforeach()
  endif()
  if(test_srcs)
    add_executable(test_${sub} ${test_srcs})
    target_link_libraries(test_${sub} PRIVATE morvane_${sub} morvane_test_support
                          GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_options(test_${sub} PRIVATE ${MORVANE_WARNINGS})
    if(sub IN_LIST MORVANE_TESTS_NEED_PROGRAM)
      add_dependencies(test_${sub} morvane)
    endif()
    set(test_properties TIMEOUT 300)
    if(WIN32 AND sub IN_LIST MORVANE_TESTS_ON_PIPE_NAMES)
      list(APPEND test_properties RESOURCE_LOCK windows_pipe_names)
    endif()
    gtest_discover_tests(test_${sub} DISCOVERY_TIMEOUT 60 PROPERTIES ${test_properties})
  endif()
endforeach()

# The includes of src/ follow the floors and the subsystem table; the second
# test shows the check naming each upward include of a small tree.
add_test(NAME Structure.IncludesRunDownward
         COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
add_test(NAME Structure.UpwardIncludesAreNamed
         COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${CMAKE_SOURCE_DIR}/tests/structure/upward
                 -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
set_tests_properties(Structure.UpwardIncludesAreNamed PROPERTIES PASS_REGULAR_EXPRESSION
  "core/record.h includes scan/scan_hook.h: scan is above core\n *wbdb/lookup.h includes scan/scan_order.h: the subsystem table does not let wbdb call scan[ \n]*$")

# The updater tests run the local vendor service in process, on its fixture set.
foreach(t test_updates test_app)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE morvane_update_vendor)
    target_compile_definitions(${t} PRIVATE MORVANE_UPDATE_FIXTURES="${MORVANE_UPDATE_FIXTURES}")
    add_dependencies(${t} update_fixtures)
  endif()
endforeach()

# Every file outside src/platform/posix/ compiles with the MinGW-w64 compiler
# (syntax only, the project's warnings), one case per folder so they run side
# by side; the last case shows the check refusing a POSIX header above the
# platform layer and passing over platform/posix/. Third-party headers are
# Debian's native ones, linked into one folder so that no native system
# header comes with them; a syntax check needs nothing more.
# The Windows build compiles every file for real, so it needs no such check.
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
  file(GLOB src_folders RELATIVE ${CMAKE_SOURCE_DIR}/src LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
  list(FILTER src_folders EXCLUDE REGEX "\\.")
  foreach(folder ${src_folders} .)
    string(REPLACE "." "main" case ${folder})
    add_test(NAME Structure.WindowsSyntax.${case}
             COMMAND ${CMAKE_COMMAND} -DCOMPILER=${MORVANE_MINGW_CXX} -DSRC_DIR=${CMAKE_SOURCE_DIR}/src
                     -DFOLDER=${folder} "-DFLAGS=${windows_flags}"
                     -P ${CMAKE_SOURCE_DIR}/cmake/check_windows_syntax.cmake)
  endforeach()
  add_test(NAME Structure.WindowsSyntaxRefusesPosixHeaders
           COMMAND ${CMAKE_COMMAND} -DCOMPILER=${MORVANE_MINGW_CXX} -DSRC_DIR=${CMAKE_SOURCE_DIR}/tests/structure/windows
                   "-DFLAGS=${windows_flags}" -P ${CMAKE_SOURCE_DIR}/cmake/check_windows_syntax.cmake)
  set_tests_properties(Structure.WindowsSyntaxRefusesPosixHeaders PROPERTIES
    PASS_REGULAR_EXPRESSION "Not valid for the Windows build:[ \n]+core/clock_now.cpp:[ \n]+[^\n]*unistd.h is a POSIX header"
    FAIL_REGULAR_EXPRESSION "record.cpp|socket.cpp")
else()
  message(WARNING "x86_64-w64-mingw32-g++-posix not found (scripts/setup installs it): no Windows syntax check")
endif()
