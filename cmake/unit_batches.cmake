# Source files compiled eight to a unit: most of a file's cost is parsing the
# headers it shares with its neighbours in the same folder (the standard
# library, nlohmann/json, cpp-httplib, GoogleTest), which a batch pays once.
# The batches include their files by the path below the source root, never an
# absolute one, and are named for the folder they batch, so that a batch
# compiles to the same object in every clone and in every tree that builds the
# same folder, and the compiler cache serves them all (CMake's own unity build
# writes absolute paths). A target that compiles batches has the source root
# on its include path.
set(MORVANE_BATCH_SIZE 8)

# morvane_batches(OUT FOLDER FILE...): writes the batches of FILE... into
# FOLDER of the build tree (only when their text changes), a folder's files
# together, and sets OUT to their paths.
function(morvane_batches out folder)
  set(files ${ARGN})
  list(SORT files)
  set(batches "")
  set(text "")
  set(count 0)
  set(group "")
  foreach(file ${files} "")  # the empty last one writes the last batch
    set(dir "")
    if(file)
      get_filename_component(dir ${file} DIRECTORY)
      file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
      string(REPLACE "/" "_" dir ${dir})
    endif()
    if(count GREATER 0 AND (NOT dir STREQUAL group OR count EQUAL MORVANE_BATCH_SIZE))
      list(LENGTH batches_${group} index)
      set(batch ${CMAKE_BINARY_DIR}/${folder}/${group}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated: a batch of the files of ${group}.\n${text}")
      list(APPEND batches ${batch})
      list(APPEND batches_${group} ${batch})
      set(text "")
      set(count 0)
    endif()
    if(file)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      set(group ${dir})
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
