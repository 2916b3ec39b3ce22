# Fails when an include in the source tree breaks the layering:
#   cmake -DSRC_DIR=<src> -P check_includes.cmake
# Floors, bottom to top: text < platform < core < the subsystems < shell < app.
# The loopback bridge (bridge/) is a subsystem that only the shell and the
# app call: it needs core, platform and text alone.
# A file includes its own folder or a lower floor; one subsystem includes
# another only when the subsystem table lets its library call that one
# (directly or through others), and the table itself lists each library
# after those it calls. Files directly in src/ (main.cpp) are app.
# Inside the platform layer: what sits directly in platform/ (the contracts
# and the bodies every backend shares) includes no backend (posix/, win32/);
# sim/ includes neither backend, since it runs on both; one backend never
# includes the other (each builds alone); and a harness/ folder
# (what only tests and tools link) is included from harness folders alone.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/subsystems.cmake)

if(NOT SRC_DIR)
  message(FATAL_ERROR "usage: cmake -DSRC_DIR=<src> -P check_includes.cmake")
endif()

set(floors text platform core subsystem shell app)
function(floor_of folder out)
  list(FIND floors ${folder} rank)
  if(rank EQUAL -1)
    list(FIND floors subsystem rank)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

set(faults)

# The platform layer's own rules for one include of `file`; appends to faults.
set(backend_include "^platform/(posix|win32)/")
function(check_platform_rooms file header)
  set(file_backend)
  set(header_backend)
  if(file MATCHES "^platform/(posix|win32)/")
    set(file_backend ${CMAKE_MATCH_1})
  endif()
  if(header MATCHES "${backend_include}")
    set(header_backend ${CMAKE_MATCH_1})
  endif()
  if(file MATCHES "^platform/[^/]+\\.h$" AND header MATCHES "${backend_include}")
    set(fault "a contract includes no backend")
  elseif(file MATCHES "^platform/[^/]+$" AND header MATCHES "${backend_include}")
    set(fault "a body every backend shares includes no backend")
  elseif(file MATCHES "^platform/sim/" AND header MATCHES "${backend_include}")
    set(fault "a simulation includes neither backend")
  elseif(file_backend AND header_backend AND NOT file_backend STREQUAL header_backend)
    set(fault "one backend includes no other")
  elseif(header MATCHES "(^|/)harness/" AND NOT file MATCHES "(^|/)harness/")
    set(fault "product code includes no harness")
  else()
    return()
  endif()
  set(faults ${faults} "${file} includes ${header}: ${fault}" PARENT_SCOPE)
endfunction()

# What each library may call, through every path of the table. A library
# named before it is listed would close a cycle.
set(listed)
foreach(sub ${MORVANE_SUBSYSTEMS})
  set(reach_${sub})
  foreach(dep ${DEPS_${sub}})
    if(dep MATCHES "^morvane_(.+)$")
      if(NOT CMAKE_MATCH_1 IN_LIST listed)
        list(APPEND faults "the subsystem table lets ${sub} call ${CMAKE_MATCH_1}, which is not below it")
      endif()
      list(APPEND reach_${sub} ${CMAKE_MATCH_1} ${reach_${CMAKE_MATCH_1}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reach_${sub})
  list(APPEND listed ${sub})
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SRC_DIR} ${SRC_DIR}/*.h ${SRC_DIR}/*.cpp)
# A folder that is not there (or a relative path, which the glob does not
# find) would otherwise pass with nothing checked.
if(NOT sources)
  message(FATAL_ERROR "No sources to check under ${SRC_DIR} (give an absolute path)")
endif()
list(SORT sources)
foreach(file ${sources})
  if(file MATCHES "^([^/]+)/")
    set(from ${CMAKE_MATCH_1})
  else()
    set(from app)
  endif()
  floor_of(${from} from_floor)
  file(STRINGS ${SRC_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "\"([^\"/]+)/([^\"]*)\"")
      continue()
    endif()
    set(to ${CMAKE_MATCH_1})
    set(header "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    check_platform_rooms(${file} ${header})
    if(to STREQUAL from OR NOT to IN_LIST MORVANE_SUBSYSTEMS)
      continue()
    endif()
    floor_of(${to} to_floor)
    if(to_floor GREATER from_floor)
      list(APPEND faults "${file} includes ${header}: ${to} is above ${from}")
    elseif(to_floor EQUAL from_floor AND NOT to IN_LIST reach_${from})
      list(APPEND faults "${file} includes ${header}: the subsystem table does not let ${from} call ${to}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
