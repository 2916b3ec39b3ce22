# The bridge's tests serve a small front end of their own.
morvane_embed_folder(morvane_fixture_web_assets "${CMAKE_SOURCE_DIR}/tests/bridge/fixture_web"
                     morvane::testing::fixture_web_assets)
if(TARGET test_bridge)
  target_link_libraries(test_bridge PRIVATE morvane_fixture_web_assets)
endif()
if(TARGET test_app)
  add_dependencies(test_app bridge scanner)
endif()
