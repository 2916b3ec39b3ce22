# A suite's test files compiled eight to a unit: most of a test file's cost
# is parsing GoogleTest and the headers it shares with its neighbours, which
# a batch pays once. The batches include their files by the path below the
# source root, never an absolute one, so that a batch compiles to the same
# object in every clone and the compiler cache serves them all (CMake's own
# unity build writes absolute paths).
set(MORVANE_TEST_BATCH_SIZE 8)

# morvane_test_batches(OUT SUB FILE...): writes the batches of suite SUB into
# the build tree (only when their text changes) and sets OUT to their paths.
function(morvane_test_batches out sub)
  set(files ${ARGN})
  list(SORT files)
  list(LENGTH files total)
  set(batches "")
  set(text "")
  set(seen 0)
  foreach(file ${files})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR seen "${seen} + 1")
    math(EXPR filled "${seen} % ${MORVANE_TEST_BATCH_SIZE}")
    if(filled EQUAL 0 OR seen EQUAL total)
      list(LENGTH batches index)
      set(batch ${CMAKE_BINARY_DIR}/test-batches/${sub}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated: a batch of the ${sub} suite's test files.\n${text}")
      list(APPEND batches ${batch})
      set(text "")
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
