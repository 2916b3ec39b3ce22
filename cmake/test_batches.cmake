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
  set(batches "")
  set(text "")
  set(count 0)
  set(index 0)
  foreach(file ${files})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    list(LENGTH files total)
    math(EXPR seen "${index} * ${MORVANE_TEST_BATCH_SIZE} + ${count}")
    if(count EQUAL MORVANE_TEST_BATCH_SIZE OR seen EQUAL total)
      set(batch ${CMAKE_BINARY_DIR}/test-batches/${sub}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated: a batch of the ${sub} suite's test files.\n${text}")
      list(APPEND batches ${batch})
      set(text "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
