# One libFuzzer target per file under fuzz/ (fuzz_NAME for fuzz/NAME.cpp),
# linked with the program's libraries. Run with scripts/fuzz NAME SECONDS.
file(GLOB MORVANE_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(fuzz_src ${MORVANE_FUZZ_SOURCES})
  get_filename_component(fuzz_name ${fuzz_src} NAME_WE)
  add_executable(fuzz_${fuzz_name} ${fuzz_src})
  target_link_libraries(fuzz_${fuzz_name} PRIVATE morvane_app)
  target_compile_options(fuzz_${fuzz_name} PRIVATE ${MORVANE_WARNINGS})
  target_link_options(fuzz_${fuzz_name} PRIVATE -fsanitize=fuzzer)
endforeach()
