# The Windows program's resources, compiled by MinGW-w64's windres: the icon
# group 32512 from icons/icon.ico, the version information and the
# application manifest (cmake/resources/), with the product's identity from
# cmake/product.cmake. An object library, so that a test program can carry
# the same resources as the program whose icon it loads.
enable_language(RC)
set(MORVANE_RC_ICON ${CMAKE_SOURCE_DIR}/icons/icon.ico)
set(MORVANE_RC_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/resources/morvane.manifest)
set(MORVANE_RC ${CMAKE_BINARY_DIR}/generated/morvane.rc)
configure_file(${CMAKE_SOURCE_DIR}/cmake/resources/morvane.rc.in ${MORVANE_RC} @ONLY)
add_library(morvane_resources OBJECT ${MORVANE_RC})
# windres reads its source in the system's code page unless told: the
# product's title is Cyrillic in UTF-8. (CMake passes an RC target's compile
# options on only when they are -D or -I; language flags reach every call.)
string(APPEND CMAKE_RC_FLAGS " --codepage=65001")
# The files the script names are no #include: windres reports no dependency on them.
set_source_files_properties(${MORVANE_RC} PROPERTIES OBJECT_DEPENDS "${MORVANE_RC_ICON};${MORVANE_RC_MANIFEST}")
target_link_libraries(morvane PRIVATE morvane_resources)
