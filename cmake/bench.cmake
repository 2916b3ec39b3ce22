# One benchmark binary per file under bench/; each prints its figures.
file(GLOB MORVANE_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(bench_src ${MORVANE_BENCH_SOURCES})
  get_filename_component(bench_name ${bench_src} NAME_WE)
  add_executable(bench_${bench_name} ${bench_src})
  target_link_libraries(bench_${bench_name} PRIVATE morvane_app morvane_test_support benchmark::benchmark)
  target_include_directories(bench_${bench_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
endforeach()

# The update benchmarks sign with and talk to the local vendor's fixture set.
foreach(b bench_update_verify bench_update_check)
  target_link_libraries(${b} PRIVATE morvane_update_vendor)
  add_dependencies(${b} update_fixtures)
endforeach()

# Same-run floors (bench/floors/): a program with the real one's libraries
# that writes the shell's ready line and ends, the host relay linked with
# only the libraries it calls into (bench_foundation); a program with the
# real one's libraries that publishes a bare HTTP server as its bridge
# (bench_bridge); a native-messaging host that answers each ping itself
# (bench_ozon_relay_roundtrip, bench/extension_ping.mjs).
add_executable(bench_floor_same_libraries ${CMAKE_SOURCE_DIR}/bench/floors/same_libraries.cpp)
target_link_libraries(bench_floor_same_libraries PRIVATE morvane_app)
target_link_options(bench_floor_same_libraries PRIVATE -Wl,--no-as-needed)
add_executable(bench_floor_bare_host ${CMAKE_SOURCE_DIR}/bench/floors/bare_host.cpp)
target_link_libraries(bench_floor_bare_host PRIVATE morvane_ozon)
target_link_options(bench_floor_bare_host PRIVATE -Wl,--as-needed)
add_executable(bench_floor_bare_bridge ${CMAKE_SOURCE_DIR}/bench/floors/bare_bridge.cpp)
target_link_libraries(bench_floor_bare_bridge PRIVATE morvane_app PkgConfig::HTTPLIB)
target_link_options(bench_floor_bare_bridge PRIVATE -Wl,--no-as-needed)
target_include_directories(bench_floor_bare_bridge PRIVATE ${CMAKE_SOURCE_DIR}/bench)
add_executable(bench_floor_echo_host ${CMAKE_SOURCE_DIR}/bench/floors/echo_host.cpp)
target_link_libraries(bench_floor_echo_host PRIVATE morvane_platform)
target_link_options(bench_floor_echo_host PRIVATE -Wl,--as-needed)
add_dependencies(bench_foundation bench_floor_same_libraries bench_floor_bare_host morvane)
add_dependencies(bench_bridge bench_floor_bare_bridge morvane)
add_dependencies(bench_ozon_relay_roundtrip bench_floor_echo_host morvane)
