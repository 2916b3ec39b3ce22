# Cross build for 64-bit Windows with Debian's MinGW-w64 (GCC, posix threads).
# MORVANE_WIN32_DEPS names the dependency prefix that scripts/win32-deps made
# (scripts/build windows passes it). Everything links statically, so the
# program needs no DLL beside it; tests run under wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MORVANE_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MORVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVANE_MINGW}-windres)

if(NOT MORVANE_WIN32_DEPS)
  set(MORVANE_WIN32_DEPS "$ENV{MORVANE_WIN32_DEPS}")
endif()
if(NOT MORVANE_WIN32_DEPS)
  message(FATAL_ERROR "MORVANE_WIN32_DEPS must name the prefix of scripts/win32-deps")
endif()
# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORVANE_WIN32_DEPS)

set(CMAKE_FIND_ROOT_PATH ${MORVANE_WIN32_DEPS} /usr/${MORVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: an import library (.dll.a) is never chosen (the
# top-level CMakeLists.txt says it again after the platform files).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ENV{PKG_CONFIG_LIBDIR} "${MORVANE_WIN32_DEPS}/lib/pkgconfig:/usr/${MORVANE_MINGW}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
set(PKG_CONFIG_ARGN --static)

# libstdc++, libgcc and winpthread linked in: without them beside the .exe
# Windows (and wine) refuse to start it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

get_filename_component(MORVANE_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANE_SOURCE_ROOT}/scripts/wine-run)
# Debian's zlib for MinGW ships its import library beside the archive, and
# FindZLIB would take libz.dll.a (it ends in ".a" too).
set(ZLIB_LIBRARY /usr/${MORVANE_MINGW}/lib/libz.a CACHE FILEPATH "")
