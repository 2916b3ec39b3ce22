# The asset embedding step: a small build tool turns a folder into a generated
# C++ table (each file brotli-compressed, the entry page's script hashes
# beside it). It runs at every build and rewrites its output only when the
# folder's contents changed, so files that appear later (the front end's own
# build) are picked up without reconfiguring.
if(CMAKE_CROSSCOMPILING)
  # A cross build makes the tool for the building machine, with its compiler
  # and libraries, in a build folder of its own.
  include(ExternalProject)
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(morvane_host_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host_tools
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${host_dir}/morvane_embed_assets)
  set(MORVANE_EMBED_TOOL ${host_dir}/morvane_embed_assets)
  set(MORVANE_EMBED_TOOL_TARGET morvane_host_tools)
else()
  add_executable(morvane_embed_assets ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cpp)
  target_link_libraries(morvane_embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)
  set(MORVANE_EMBED_TOOL morvane_embed_assets)
  set(MORVANE_EMBED_TOOL_TARGET morvane_embed_assets)
endif()

# morvane_embed_folder(LIBRARY FOLDER FUNCTION): a static library whose one
# function `const morvane::bridge::AssetTable& FUNCTION()` answers the table.
function(morvane_embed_folder library folder function)
  set(out ${CMAKE_BINARY_DIR}/generated/${library}.cpp)
  add_custom_target(${library}_embed
    COMMAND ${MORVANE_EMBED_TOOL} ${folder} ${out} ${function}
    BYPRODUCTS ${out}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${library} STATIC ${out})
  add_dependencies(${library} ${library}_embed)
  add_dependencies(${library}_embed ${MORVANE_EMBED_TOOL_TARGET})
  target_include_directories(${library} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()
