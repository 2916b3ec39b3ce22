# The shell's tests serve a small front end of their own.
morvane_embed_folder(morvane_fixture_web_assets "${CMAKE_SOURCE_DIR}/tests/shell/fixture_web"
                     morvane::testing::fixture_web_assets)
if(TARGET test_shell)
  target_link_libraries(test_shell PRIVATE morvane_fixture_web_assets)
endif()
if(TARGET test_app)
  add_dependencies(test_app bridge scanner)
endif()
