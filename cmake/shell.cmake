# What the desktop shell is built with beyond the subsystem table: the HTTP
# bridge, brotli, libsodium, the embedded front end and icon, and the window
# and tray backends of the platform layer.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(AYATANA REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
include(cmake/embed_assets.cmake)

target_link_libraries(morvane_shell PUBLIC morvane_core PkgConfig::HTTPLIB PkgConfig::BROTLI PkgConfig::SODIUM)
target_link_libraries(morvane_platform PRIVATE PkgConfig::WEBKIT PkgConfig::AYATANA)

# The front end's build output (the web build fills it through the target
# morvane_web when that exists); whatever it holds is embedded.
set(MORVANE_WEB_DIST "${CMAKE_BINARY_DIR}/web/dist" CACHE PATH "Folder of the built front end to embed")
morvane_embed_folder(morvane_web_assets "${MORVANE_WEB_DIST}" morvane::shell::web_assets)
morvane_embed_folder(morvane_icon_assets "${CMAKE_SOURCE_DIR}/icons" morvane::shell::icon_assets)
target_link_libraries(morvane_app PUBLIC morvane_web_assets morvane_icon_assets)

# The web target may be defined after this file; tie the order at the end.
function(morvane_embed_after_web)
  if(TARGET morvane_web)
    add_dependencies(morvane_web_assets_embed morvane_web)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL morvane_embed_after_web)
