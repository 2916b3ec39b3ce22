# cmake -DSOURCE=folder -DTARGET=folder -DSTAMP=file -P sync_folder.cmake
# Makes TARGET a copy of SOURCE: files that changed are copied, files that
# SOURCE no longer has are removed (so a deleted file never ships), unchanged
# ones keep their time. STAMP is touched for the build's dependency check.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE wanted RELATIVE "${SOURCE}" "${SOURCE}/*")
file(GLOB_RECURSE present RELATIVE "${TARGET}" "${TARGET}/*")
foreach(rel ${present})
  if(NOT rel IN_LIST wanted)
    file(REMOVE "${TARGET}/${rel}")
  endif()
endforeach()
foreach(rel ${wanted})
  get_filename_component(dir "${TARGET}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SOURCE}/${rel}" "${TARGET}/${rel}" ONLY_IF_DIFFERENT)
endforeach()
get_filename_component(stamp_dir "${STAMP}" DIRECTORY)
file(MAKE_DIRECTORY "${stamp_dir}")
file(TOUCH "${STAMP}")
