# Unit tests of the front end (Vitest, in Node).
add_test(NAME web_unit COMMAND ${MORVANE_NPM} --prefix ${MORVANE_WEB_DIR} run --silent test
         WORKING_DIRECTORY ${MORVANE_WEB_DIR})
set_tests_properties(web_unit PROPERTIES TIMEOUT 300)

# Browser tests: Debian's Chromium driven by playwright-core (tests/e2e, its
# packages from `npm ci`); screenshots go to the build folder for review.
find_program(MORVANE_NODE node REQUIRED)
set(MORVANE_E2E_DIR ${CMAKE_SOURCE_DIR}/tests/e2e)
set(MORVANE_E2E_ENV MORVANE_WEB_DIST=${MORVANE_WEB_DIST} MORVANE_BINARY_DIR=${CMAKE_BINARY_DIR}
    MORVANE_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots)
file(GLOB MORVANE_E2E_TESTS CONFIGURE_DEPENDS ${MORVANE_E2E_DIR}/*.test.mjs)
foreach(test_file ${MORVANE_E2E_TESTS})
  get_filename_component(test_name ${test_file} NAME_WE)
  string(REPLACE "-" "_" test_name ${test_name})
  add_test(NAME e2e_${test_name} COMMAND ${MORVANE_NODE} --test --test-concurrency=1 ${test_file}
           WORKING_DIRECTORY ${MORVANE_E2E_DIR})
  set_tests_properties(e2e_${test_name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${MORVANE_E2E_ENV}")
endforeach()
