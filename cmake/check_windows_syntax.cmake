# Compiles every .cpp of a tree outside platform/posix/ with the MinGW-w64
# compiler in syntax-only mode, so a posix idea above the platform layer (or
# in the simulations, which must build on Windows too) fails here, not on the
# Windows build:
#   cmake -DCOMPILER=<g++> -DSRC_DIR=<src> -DFLAGS=<flags, space-separated> -P check_windows_syntax.cmake
# The Windows build refuses the same headers (cmake/windows.cmake); this
# script shows the refusal on a small tree. The include path puts refused/ first: MinGW-w64 has headers
# of its own under some POSIX names (unistd.h and the like), which a syntax
# check would otherwise let through. fcntl.h and sys/stat.h are not refused:
# the Windows C runtime has them too (and the bridge's HTTP library uses them).
cmake_minimum_required(VERSION 3.25)

if(NOT COMPILER OR NOT SRC_DIR)
  message(FATAL_ERROR "usage: cmake -DCOMPILER=<g++> -DSRC_DIR=<src> -DFLAGS=<flags> -P check_windows_syntax.cmake")
endif()

separate_arguments(FLAGS UNIX_COMMAND "${FLAGS}")
file(GLOB_RECURSE sources RELATIVE ${SRC_DIR} ${SRC_DIR}/*.cpp)
list(FILTER sources EXCLUDE REGEX "^platform/posix/")
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "no sources under ${SRC_DIR}")
endif()

set(faults)
foreach(file ${sources})
  execute_process(
    COMMAND ${COMPILER} -std=c++23 -fsyntax-only -fno-diagnostics-show-caret ${FLAGS}
            -I${CMAKE_CURRENT_LIST_DIR}/windows_syntax/refused -I${SRC_DIR} ${SRC_DIR}/${file}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    string(REGEX MATCHALL "[^\n]*(error|warning)[^\n]*" lines "${err}")
    list(SUBLIST lines 0 3 first)
    list(JOIN first "\n    " shown)
    list(APPEND faults "${file}:\n    ${shown}")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Not valid for the Windows build:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "${n} files pass the Windows syntax check")
