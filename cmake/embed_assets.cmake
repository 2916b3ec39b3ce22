# The asset embedding step: a small build tool turns a folder into a generated
# C++ table (each file brotli-compressed, the entry page's script hashes
# beside it). It runs at every build and rewrites its output only when the
# folder's contents changed, so files that appear later (the front end's own
# build) are picked up without reconfiguring.
add_executable(morvane_embed_assets ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cpp)
target_link_libraries(morvane_embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)

# morvane_embed_folder(LIBRARY FOLDER FUNCTION): a static library whose one
# function `const morvane::shell::AssetTable& FUNCTION()` answers the table.
function(morvane_embed_folder library folder function)
  set(out ${CMAKE_BINARY_DIR}/generated/${library}.cpp)
  add_custom_target(${library}_embed
    COMMAND morvane_embed_assets ${folder} ${out} ${function}
    BYPRODUCTS ${out}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${library} STATIC ${out})
  add_dependencies(${library} ${library}_embed)
  target_include_directories(${library} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()
