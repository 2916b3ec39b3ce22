# The Ozon browser extension that ships beside the program: its manifest is
# compiled into the ozon library from ozon-extension/manifest.json itself, and
# the source tree's copy of the folder is the restore command's fallback.
set(MORVANE_EXTENSION_DIR ${CMAKE_SOURCE_DIR}/ozon-extension)
set(MORVANE_EMBEDDED_MANIFEST ${CMAKE_BINARY_DIR}/generated/ozon/embedded_extension_manifest.cpp)
add_custom_command(
  OUTPUT ${MORVANE_EMBEDDED_MANIFEST}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${MORVANE_EXTENSION_DIR}/manifest.json -DOUTPUT=${MORVANE_EMBEDDED_MANIFEST}
          -DNAMESPACE=morvane::ozon -DFUNCTION=embedded_extension_manifest -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${MORVANE_EXTENSION_DIR}/manifest.json ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  COMMENT "Embedding the Ozon extension manifest")
target_sources(morvane_ozon PRIVATE ${MORVANE_EMBEDDED_MANIFEST})
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/ozon/extension_package.cpp PROPERTIES
  COMPILE_DEFINITIONS MORVANE_EXTENSION_FALLBACK_DIR="${CMAKE_SOURCE_DIR}")
