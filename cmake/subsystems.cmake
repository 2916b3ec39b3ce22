include(${CMAKE_CURRENT_LIST_DIR}/unit_batches.cmake)

# One library per folder under src/, listed bottom to top: each library names
# only libraries above it in this table, so the graph has no cycles and a
# dependency on a later library stops the configure step.
set(MORVANE_SUBSYSTEMS text platform core stats label niimbot updates wbdb printing scan ozon bridge shell app)

set(DEPS_text ${MORVANE_ICU_LIBS})
set(DEPS_platform morvane_text Threads::Threads nlohmann_json::nlohmann_json ZLIB::ZLIB PNG::PNG
    ${MORVANE_PLATFORM_SYSTEM_LIBS})
set(DEPS_core morvane_text morvane_platform SQLite::SQLite3 PkgConfig::SODIUM)
set(DEPS_stats morvane_core SQLite::SQLite3 PkgConfig::SODIUM)
set(DEPS_label morvane_core morvane_platform Freetype::Freetype ZLIB::ZLIB PkgConfig::SODIUM)
set(DEPS_niimbot morvane_core morvane_label morvane_platform)
set(DEPS_updates morvane_core morvane_platform PkgConfig::SODIUM PkgConfig::LIBZIP)
set(DEPS_wbdb morvane_core SQLite::SQLite3)
set(DEPS_printing morvane_core morvane_label morvane_niimbot)
set(DEPS_scan morvane_core morvane_wbdb morvane_printing PkgConfig::SODIUM)
set(DEPS_ozon morvane_core morvane_printing)
set(DEPS_bridge morvane_core morvane_platform PkgConfig::HTTPLIB PkgConfig::BROTLI PkgConfig::SODIUM)
set(DEPS_shell morvane_bridge morvane_core morvane_platform)
set(DEPS_app morvane_core morvane_stats morvane_label morvane_niimbot morvane_updates morvane_wbdb
    morvane_scan morvane_printing morvane_ozon morvane_bridge morvane_shell morvane_platform)

# check_includes.cmake reads the table above and stops here.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

if(WIN32)
  set(MORVANE_PLATFORM_BACKEND win32 CACHE STRING "Backend of src/platform: posix (this machine) or win32")
else()
  set(MORVANE_PLATFORM_BACKEND posix CACHE STRING "Backend of src/platform: posix (this machine) or win32")
endif()
set_property(CACHE MORVANE_PLATFORM_BACKEND PROPERTY STRINGS posix win32)
# The simulated devices (registry, spooler, keyboard, BLE, shell execute, the
# effect record, the bridge address) are written on the contracts only, so
# either backend can run the tests against them. The posix backend has no
# real registry, spooler, keyboard hook or BLE adapter: it needs them.
option(MORVANE_PLATFORM_SIM "Build src/platform/sim: the simulated Windows devices" ON)
if(MORVANE_PLATFORM_BACKEND STREQUAL "posix" AND NOT MORVANE_PLATFORM_SIM)
  message(FATAL_ERROR "the posix backend has its devices only as simulations: MORVANE_PLATFORM_SIM must be ON")
endif()

foreach(sub ${MORVANE_SUBSYSTEMS})
  foreach(dep ${DEPS_${sub}})
    if(dep MATCHES "^morvane_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "morvane_${sub} depends on ${dep}, which is not below it in the subsystem table")
    endif()
  endforeach()
  if(sub STREQUAL "platform")
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
    file(GLOB_RECURSE backend_srcs CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/src/platform/${MORVANE_PLATFORM_BACKEND}/*.cpp)
    # The posix desktop is a module loaded at run time (cmake/shell.cmake).
    list(FILTER backend_srcs EXCLUDE REGEX "/desktop_gtk/|/harness/")
    # The Win32 backend's real devices give way to their simulations.
    if(MORVANE_PLATFORM_SIM)
      list(FILTER backend_srcs EXCLUDE REGEX "/win32/devices/")
    endif()
    list(APPEND srcs ${backend_srcs})
    if(MORVANE_PLATFORM_SIM)
      file(GLOB sim_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sim/*.cpp)
      list(APPEND srcs ${sim_srcs})
    else()
      list(APPEND srcs ${CMAKE_SOURCE_DIR}/src/platform/no_sim/observe.cpp)
    endif()
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${sub}/*.cpp)
  endif()
  if(srcs)
    # The files themselves stay in the target for the IDE; the batches compile them.
    set_source_files_properties(${srcs} PROPERTIES HEADER_FILE_ONLY ON)
    morvane_batches(batches unit-batches ${srcs})
    add_library(morvane_${sub} STATIC ${batches} ${srcs})
    target_include_directories(morvane_${sub} PUBLIC ${CMAKE_SOURCE_DIR}/src PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(morvane_${sub} PUBLIC ${DEPS_${sub}})
    target_compile_options(morvane_${sub} PRIVATE ${MORVANE_WARNINGS})
  else()
    add_library(morvane_${sub} INTERFACE)
    target_include_directories(morvane_${sub} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(morvane_${sub} INTERFACE ${DEPS_${sub}})
  endif()
endforeach()

# What tests, benchmarks and tools need of the system beyond the program
# (platform/harness.h): no product library links it. Typing on the keyboard
# goes to the devices the build has: the simulated ones, or the real ones.
file(GLOB harness_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/harness/*.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/${MORVANE_PLATFORM_BACKEND}/harness/*.cpp)
if(MORVANE_PLATFORM_SIM)
  file(GLOB device_harness_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sim/harness/*.cpp)
else()
  file(GLOB device_harness_srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/platform/${MORVANE_PLATFORM_BACKEND}/devices/harness/*.cpp)
endif()
list(APPEND harness_srcs ${device_harness_srcs})
add_library(morvane_platform_harness STATIC ${harness_srcs})
# The file faults reach SQLite's own file calls too (platform/fs_faults.h).
target_link_libraries(morvane_platform_harness PUBLIC morvane_platform PRIVATE SQLite::SQLite3)
if(WIN32)
  target_link_libraries(morvane_platform_harness PRIVATE version)  # a program file's version information
endif()
target_compile_options(morvane_platform_harness PRIVATE ${MORVANE_WARNINGS})
