# Unit tests of the front end (Vitest, in Node).
add_test(NAME web_unit COMMAND ${MORVANE_NPM} --prefix ${MORVANE_WEB_DIR} run --silent test
         WORKING_DIRECTORY ${MORVANE_WEB_DIR})
set_tests_properties(web_unit PROPERTIES TIMEOUT 300)
