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
  # "DIR|FILE" sorts each folder's files together: a subfolder's name never
  # splits its parent's files into two runs.
  set(keys "")
  foreach(file ${ARGN})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
    get_filename_component(dir ${relative} DIRECTORY)
    list(APPEND keys "${dir}|${relative}")
  endforeach()
  list(SORT keys)
  set(batches "")
  set(text "")
  set(count 0)
  set(group "")
  macro(write_batch)
    list(LENGTH batches_${group} index)
    set(batch ${CMAKE_BINARY_DIR}/${folder}/${group}_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated: a batch of the files of ${group}.\n${text}")
    list(APPEND batches ${batch})
    list(APPEND batches_${group} ${batch})
    set(text "")
    set(count 0)
  endmacro()
  foreach(key ${keys})
    string(REPLACE "|" ";" parts "${key}")
    list(GET parts 0 dir)
    list(GET parts 1 relative)
    string(REPLACE "/" "_" dir ${dir})
    if(count GREATER 0 AND (NOT dir STREQUAL group OR count EQUAL MORVANE_BATCH_SIZE))
      write_batch()
    endif()
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    set(group ${dir})
  endforeach()
  if(count GREATER 0)
    write_batch()
  endif()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
