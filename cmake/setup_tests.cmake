# The setup program under wine, one story per test, each in a wine prefix
# made fresh for it (tests/windows/setup/in_fresh_prefix): the installation
# on a new computer, the update road, held program files, a download cut
# short, the uninstall, and the setup and the uninstaller meeting the
# program while it runs.
#
# The update needs a program that trusts a test vendor: morvane_update_test
# is the program with the settings of the vendor's fixture set in place of
# the built-in ones (cmake/build_settings.cmake) and nothing else changed,
# kept in update-test/ with setup programs of its own made by the same
# script: one of this version, and one of the next that holds a marked copy,
# signed with the fixture set's key, which the vendor offers. They wait for
# the program's end as long as the product's setup program does (30 s): on a
# busy machine the program may take the whole of its loop's grace (10 s) to
# end after it has started the update, and a wait of 10 s failed the update.
set(MORVANE_UPDATE_TEST_DIR ${CMAKE_BINARY_DIR}/update-test)
set(vendor_dir ${MORVANE_UPDATE_TEST_DIR}/vendor)
math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
set(offered_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})

# The vendor's fixture set: test CA, "localhost" certificate, minisign keys.
add_custom_command(OUTPUT ${vendor_dir}/vendor.pub ${vendor_dir}/vendor.key ${vendor_dir}/ca.pem
  COMMAND ${CMAKE_SOURCE_DIR}/fixtures/update_vendor/make_fixtures ${vendor_dir}
  DEPENDS ${CMAKE_SOURCE_DIR}/fixtures/update_vendor/make_fixtures
  COMMENT "Making the update test's vendor fixture set"
  VERBATIM)

# The endpoint names the host only: the vendor listens on a free port, which
# the test passes on in MORVANE_UPDATE_URL.
set(settings_source ${MORVANE_UPDATE_TEST_DIR}/build_settings.cpp)
add_custom_command(OUTPUT ${settings_source}
  COMMAND ${CMAKE_COMMAND} -DOUT=${settings_source}
          "-DENDPOINT=https://localhost/api/morvane/update?current={{current_version}}&target={{target}}&arch={{arch}}"
          -DPUBLIC_KEY_FILE=${vendor_dir}/vendor.pub -DCA_FILE=${vendor_dir}/ca.pem
          -P ${CMAKE_SOURCE_DIR}/cmake/write_build_settings.cmake
  DEPENDS ${vendor_dir}/vendor.pub ${vendor_dir}/ca.pem ${CMAKE_SOURCE_DIR}/cmake/write_build_settings.cmake
          ${CMAKE_SOURCE_DIR}/cmake/build_settings.cpp.in
  VERBATIM)
morvane_build_settings_library(morvane_build_settings_update_test ${settings_source})

add_executable(morvane_update_test ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(morvane_update_test PRIVATE morvane_app)
target_compile_options(morvane_update_test PRIVATE ${MORVANE_WARNINGS})
set_target_properties(morvane_update_test PROPERTIES WIN32_EXECUTABLE TRUE
                      MORVANE_BUILD_SETTINGS morvane_build_settings_update_test
                      RUNTIME_OUTPUT_DIRECTORY ${MORVANE_UPDATE_TEST_DIR})

morvane_setup_program(TARGET morvane_update_test_setup PROGRAM morvane_update_test VERSION ${PROJECT_VERSION}
                      OUTPUT ${MORVANE_UPDATE_TEST_DIR}/morvane-test-setup-${PROJECT_VERSION}.exe)
set(offered ${vendor_dir}/morvane-test-setup-${offered_version}.exe)
morvane_setup_program(TARGET morvane_update_test_offer PROGRAM morvane_update_test VERSION ${offered_version}
                      OUTPUT ${offered} MARK "marked copy ${offered_version}")
add_custom_command(OUTPUT ${offered}.minisig
  COMMAND minisign -S -q -s ${vendor_dir}/vendor.key -m ${offered} -x ${offered}.minisig
          -t "timestamp:1765880000\tversion:${offered_version}\tfile:morvane-test-setup-${offered_version}.exe"
  DEPENDS ${offered} ${vendor_dir}/vendor.key
  VERBATIM)
add_custom_target(morvane_update_test_offer_signature ALL DEPENDS ${offered}.minisig)

# The vendor for this machine (its HTTPS server needs cpp-httplib with
# OpenSSL, which MinGW's has not).
include(ExternalProject)
set(vendor_tool_dir ${CMAKE_BINARY_DIR}/host-update-vendor)
set(launcher "")
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(morvane_host_update_vendor
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host_tools
  BINARY_DIR ${vendor_tool_dir}
  CMAKE_ARGS -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_HOST_EMBED=OFF -DMORVANE_HOST_UPDATE_VENDOR=ON ${launcher}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${vendor_tool_dir}/update_vendor)

file(GLOB setup_test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/setup/*.cpp)
add_executable(test_windows_setup ${setup_test_srcs} ${CMAKE_SOURCE_DIR}/tests/windows/program_page.cpp)
target_include_directories(test_windows_setup PRIVATE ${CMAKE_SOURCE_DIR}/tests/windows)
target_link_libraries(test_windows_setup PRIVATE morvane_app morvane_test_support GTest::gtest GTest::gtest_main)
target_compile_definitions(test_windows_setup PRIVATE MORVANE_OFFERED_VERSION="${offered_version}")
target_compile_options(test_windows_setup PRIVATE ${MORVANE_TEST_CODE_OPTIONS})
add_dependencies(test_windows_setup morvane_setup morvane_update_test_setup morvane_update_test_offer_signature
                 platform_helper morvane_host_update_vendor)

# The stories share the session's display (each prefix shows its own tray
# there) with the Windows program's tests: one at a time.
set(fresh ${CMAKE_SOURCE_DIR}/tests/windows/setup/in_fresh_prefix ${CMAKE_CROSSCOMPILING_EMULATOR}
    ${CMAKE_BINARY_DIR}/setup-prefix)
set(vendor ${CMAKE_SOURCE_DIR}/fixtures/update_vendor/with_vendor ${vendor_tool_dir}/update_vendor ${vendor_dir}
    ${offered_version} morvane-test-setup-${offered_version}.exe)
set(stories WindowsSetup.AFreshInstallationRunsFromItsFolderAndPutsTheExtensionOnTheDesktop
    WindowsSetup.AnUpdateReplacesTheRunningProgramInPlaceAndStartsItAgainHidden
    WindowsSetup.AHeldFileFailsTheQuietUpdateAndChangesNothing
    WindowsSetup.AProgramFileThatSharesNothingStillGetsTheProgramBack
    WindowsSetup.ADownloadCutShortIsATransferFailureAndInstallsNothing
    WindowsSetup.UninstallingRemovesTheProgramAndWhatPointsAtItButKeepsTheData
    RunningProgram.AQuietInstallEndsTheProgramThroughItsQuitAndFinishes
    RunningProgram.TheWizardAsksTheUserThenEndsTheProgramThroughItsQuitAndStartsItAgain
    RunningProgram.AQuietUninstallEndsTheProgramThroughItsQuitAndKeepsItsData)
set(stories_with_vendor WindowsSetup.AnUpdateReplacesTheRunningProgramInPlaceAndStartsItAgainHidden)
set(stories_with_a_cutting_vendor WindowsSetup.ADownloadCutShortIsATransferFailureAndInstallsNothing)
foreach(name ${stories})
  set(around ${fresh})
  if(name IN_LIST stories_with_vendor)
    set(around ${vendor} ${fresh})
  elseif(name IN_LIST stories_with_a_cutting_vendor)
    set(around ${vendor} --cut-short ${fresh})
  endif()
  add_test(NAME ${name} COMMAND ${around} $<TARGET_FILE:test_windows_setup> --gtest_filter=${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK windows_session
                       FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|Running 0 tests")
endforeach()
