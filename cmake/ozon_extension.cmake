# The Ozon browser extension that ships beside the program: its manifest is
# compiled into the ozon library from ozon-extension/manifest.json itself. The
# source tree's copy is the restore command's fallback only where a test or
# scripts/run says so (MORVANE_EXTENSION_SOURCE); the build compiles in no path.
set(MORVANE_EXTENSION_DIR ${CMAKE_SOURCE_DIR}/ozon-extension)
set(MORVANE_EMBEDDED_MANIFEST ${CMAKE_BINARY_DIR}/generated/ozon/embedded_extension_manifest.cpp)
add_custom_command(
  OUTPUT ${MORVANE_EMBEDDED_MANIFEST}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${MORVANE_EXTENSION_DIR}/manifest.json -DOUTPUT=${MORVANE_EMBEDDED_MANIFEST}
          -DNAMESPACE=morvane::ozon -DFUNCTION=embedded_extension_manifest -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${MORVANE_EXTENSION_DIR}/manifest.json ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  COMMENT "Embedding the Ozon extension manifest")
target_sources(morvane_ozon PRIVATE ${MORVANE_EMBEDDED_MANIFEST})
