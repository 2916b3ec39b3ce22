# Unit tests of the front end (Vitest, in Node).
add_test(NAME web_unit COMMAND ${MORVANE_NPM} --prefix ${MORVANE_WEB_DIR} run --silent test
         WORKING_DIRECTORY ${MORVANE_WEB_DIR})
# Page-only tests run no code of the program: the optimised build runs them, the
# sanitizer build skips them (label "page"). It skips the browser's tests of
# the program too (label "browser"): the optimised build runs them, and the
# sanitizers watch the same C++ in the unit and integration suites.
# The longest tests that may share the machine start first (COST), so that a
# fresh tree, which has no times of its own yet, does not end on one of them
# alone.
set_tests_properties(web_unit PROPERTIES TIMEOUT 300 LABELS page COST 60)

# The page's font draws every character of the program's texts that the
# Debian font draws (a text added later must not fall back to another font).
add_test(NAME web_font_covers_texts
         COMMAND ${MORVANE_FONT_PYTHON} ${MORVANE_WEB_DIR}/build/subset_font.py --check ${MORVANE_WEB_FONT}
                 ${MORVANE_WEB_FONT_SUBSET} ${MORVANE_WEB_DIR}/src ${MORVANE_WEB_DIR}/index.html ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(web_font_covers_texts PROPERTIES LABELS page)

# Browser tests: Debian's Chromium driven by playwright-core (tests/e2e, its
# packages from `npm ci`); screenshots go to the build folder for review.
find_program(MORVANE_NODE node)
if(NOT MORVANE_NODE)
  message(FATAL_ERROR "node is needed for the front-end tests")
endif()
set(MORVANE_E2E_DIR ${CMAKE_SOURCE_DIR}/tests/e2e)
set(MORVANE_E2E_ENV MORVANE_WEB_DIST=${MORVANE_WEB_DIST} MORVANE_BINARY_DIR=${CMAKE_BINARY_DIR}
    MORVANE_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots)
add_test(NAME e2e_page_states
         COMMAND ${MORVANE_NODE} --test --test-concurrency=1 ${MORVANE_E2E_DIR}/page-states.test.mjs
         WORKING_DIRECTORY ${MORVANE_E2E_DIR})
set_tests_properties(e2e_page_states PROPERTIES TIMEOUT 600 LABELS page COST 200 ENVIRONMENT "${MORVANE_E2E_ENV}")
# The page-paint benchmark prints figures and asserts none, so it is built with
# the other benchmarks (scripts/build bench), never in CI's run. It starts the
# real program beside its floor; its hundred timed reloads need longer on a
# loaded machine.
if(MORVANE_BENCH)
  add_test(NAME e2e_bench_page
           COMMAND ${MORVANE_NODE} --test --test-concurrency=1 ${MORVANE_E2E_DIR}/bench-page.test.mjs
           WORKING_DIRECTORY ${MORVANE_E2E_DIR})
  set_tests_properties(e2e_bench_page PROPERTIES TIMEOUT 1500 LABELS bench
                       ENVIRONMENT "${MORVANE_E2E_ENV};MORVANE_PROGRAM=$<TARGET_FILE:morvane>")
endif()

# The page on the real program, in the shared end-to-end test world
# (tests/e2e/support/world.mjs).
foreach(test_name program program-niimbot)
  string(REPLACE "-" "_" ctest_name ${test_name})
  add_test(NAME e2e_${ctest_name}
           COMMAND ${MORVANE_NODE} --test --test-concurrency=1 ${MORVANE_E2E_DIR}/${test_name}.test.mjs
           WORKING_DIRECTORY ${MORVANE_E2E_DIR})
  # Alone on the machine: the hook takes a scan's keys as one code only when
  # it sees them at most 50 ms apart on the real clock, which a loaded machine
  # can stretch even for keys typed back to back.
  set_tests_properties(e2e_${ctest_name} PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE LABELS browser
                       ENVIRONMENT "${MORVANE_E2E_ENV};MORVANE_PROGRAM=$<TARGET_FILE:morvane>")
endforeach()

# The page handed to the default browser with a one-time code, and the page
# whose program ended under it, on the real program (each test starts one of
# its own).
foreach(test_name session program-gone)
  string(REPLACE "-" "_" ctest_name ${test_name})
  add_test(NAME e2e_${ctest_name}
           COMMAND ${MORVANE_NODE} --test --test-concurrency=1 ${MORVANE_E2E_DIR}/${test_name}.test.mjs
           WORKING_DIRECTORY ${MORVANE_E2E_DIR})
  set_tests_properties(e2e_${ctest_name} PROPERTIES TIMEOUT 600 LABELS browser
                       ENVIRONMENT "${MORVANE_E2E_ENV};MORVANE_PROGRAM=$<TARGET_FILE:morvane>")
endforeach()
