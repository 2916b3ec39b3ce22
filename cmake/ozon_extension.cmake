# The Ozon browser extension that ships beside the program: its manifest is
# compiled into the ozon library from ozon-extension/manifest.json itself, and
# the whole folder is copied beside the program (the build folder's
# ozon-extension/, where the setup program places it on Windows), so the
# restore command finds it in the program's own folder in every build. The
# source tree's copy is the restore command's fallback only where a test says
# so (MORVANE_EXTENSION_SOURCE); the build compiles in no path.
set(MORVANE_EXTENSION_DIR ${CMAKE_SOURCE_DIR}/ozon-extension)
set(MORVANE_EMBEDDED_MANIFEST ${CMAKE_BINARY_DIR}/generated/ozon/embedded_extension_manifest.cpp)
add_custom_command(
  OUTPUT ${MORVANE_EMBEDDED_MANIFEST}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${MORVANE_EXTENSION_DIR}/manifest.json -DOUTPUT=${MORVANE_EMBEDDED_MANIFEST}
          -DNAMESPACE=morvane::ozon -DFUNCTION=embedded_extension_manifest -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${MORVANE_EXTENSION_DIR}/manifest.json ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  COMMENT "Embedding the Ozon extension manifest")
target_sources(morvane_ozon PRIVATE ${MORVANE_EMBEDDED_MANIFEST})

# A file added to or removed from the extension configures again, which
# rewrites the list of its files and so copies again; a changed file copies
# again.
file(GLOB_RECURSE MORVANE_EXTENSION_FILES CONFIGURE_DEPENDS ${MORVANE_EXTENSION_DIR}/*)
set(MORVANE_EXTENSION_LIST ${CMAKE_BINARY_DIR}/generated/ozon-extension.files)
list(JOIN MORVANE_EXTENSION_FILES "\n" extension_file_lines)
file(CONFIGURE OUTPUT ${MORVANE_EXTENSION_LIST} CONTENT "${extension_file_lines}\n" @ONLY)
set(MORVANE_EXTENSION_STAMP ${CMAKE_BINARY_DIR}/generated/ozon-extension.stamp)
add_custom_command(
  OUTPUT ${MORVANE_EXTENSION_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${MORVANE_EXTENSION_DIR} -DTARGET=${CMAKE_BINARY_DIR}/ozon-extension
          -DSTAMP=${MORVANE_EXTENSION_STAMP} -P ${CMAKE_SOURCE_DIR}/cmake/sync_folder.cmake
  DEPENDS ${MORVANE_EXTENSION_FILES} ${MORVANE_EXTENSION_LIST} ${CMAKE_SOURCE_DIR}/cmake/sync_folder.cmake
  COMMENT "The Ozon extension beside the program"
  VERBATIM)
add_custom_target(morvane_extension_folder ALL DEPENDS ${MORVANE_EXTENSION_STAMP})
