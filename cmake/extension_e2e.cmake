# The browser test of the Ozon extension: node drives Debian's Chromium with
# the unpacked extension against the built program (tests/e2e, whose npm
# packages scripts/setup installs).
find_program(MORVANE_NODE node)
if(MORVANE_NODE)
  add_test(NAME e2e.extension
           COMMAND ${MORVANE_NODE} --test ${CMAKE_SOURCE_DIR}/tests/e2e/extension.test.mjs
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
  set_tests_properties(e2e.extension PROPERTIES
    ENVIRONMENT "MORVANE_PROGRAM=$<TARGET_FILE:morvane>"
    TIMEOUT 900  # six tests, each with a browser and a program of its own: ~160 s on a busy machine
    LABELS browser
    RUN_SERIAL TRUE)  # a burst of 20 labels through the real browser, timed by its resend pauses
endif()
