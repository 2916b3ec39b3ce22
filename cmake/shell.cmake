# What the desktop shell is built with beyond the subsystem table: the
# embedded front end, and the window and tray libraries and the icon of the
# posix backend (private to it: nothing above the platform layer sees GTK).
include(cmake/embed_assets.cmake)

# The posix desktop (GTK, WebKitGTK, the indicator) is a module of its own,
# opened with dlopen only when a display exists; it links no code of ours.
if(MORVANE_PLATFORM_BACKEND STREQUAL "posix")
  file(GLOB desktop_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/posix/desktop_gtk/*.cpp)
  add_library(morvane_desktop_gtk MODULE ${desktop_srcs})
  set_target_properties(morvane_desktop_gtk PROPERTIES PREFIX "lib" OUTPUT_NAME morvane_desktop_gtk
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_include_directories(morvane_desktop_gtk PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(morvane_desktop_gtk PRIVATE PkgConfig::WEBKIT PkgConfig::AYATANA)
  target_compile_options(morvane_desktop_gtk PRIVATE ${MORVANE_WARNINGS})
  target_link_libraries(morvane_platform PRIVATE ${CMAKE_DL_LIBS})

  # A program file has no resource section here: the backend compiles in the
  # .ico that the Windows program carries as its icon resource.
  set(program_icon_src ${CMAKE_BINARY_DIR}/generated/platform/program_icon_file.cpp)
  add_custom_command(
    OUTPUT ${program_icon_src}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/icons/icon.ico -DOUTPUT=${program_icon_src}
            -DNAMESPACE=morvane::platform::posix -DFUNCTION=program_icon_file -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon.ico ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding the program's icon")
  target_sources(morvane_platform PRIVATE ${program_icon_src})
endif()

# The front end's build output (the web build fills it through the target
# morvane_web when that exists); whatever it holds is embedded.
set(MORVANE_WEB_DIST "${CMAKE_BINARY_DIR}/web/dist" CACHE PATH "Folder of the built front end to embed")
morvane_embed_folder(morvane_web_assets "${MORVANE_WEB_DIST}" morvane::bridge::web_assets)
target_link_libraries(morvane_app PUBLIC morvane_web_assets)

# The web target may be defined after this file; tie the order at the end.
function(morvane_embed_after_web)
  if(TARGET morvane_web)
    add_dependencies(morvane_web_assets_embed morvane_web)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL morvane_embed_after_web)
