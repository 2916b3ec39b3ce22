# Writes the values of build_settings.h for one variant of the program from
# cmake/build_settings.cpp.in: the update endpoint (an https URL whose host,
# lower case, is the only download host), the base64 of a minisign
# public-key file and, optionally, a PEM file whose CA the program trusts for
# updates in place of the system's roots (its text goes into the program, so
# the program names no file of the building machine).
#
# Included: morvane_write_build_settings(OUT ENDPOINT PUBLIC_KEY CA_FILE).
# As a script, for a variant whose key and CA are made during the build:
#   cmake -DOUT=FILE -DENDPOINT=URL -DPUBLIC_KEY_FILE=FILE [-DCA_FILE=FILE] -P write_build_settings.cmake
function(morvane_write_build_settings out endpoint public_key ca_file)
  set(MORVANE_UPDATE_ENDPOINT "${endpoint}")
  set(MORVANE_UPDATE_PUBLIC_KEY "${public_key}")
  set(MORVANE_UPDATE_TRUST_ANCHOR "")
  if(ca_file)
    if(NOT EXISTS "${ca_file}")
      message(FATAL_ERROR "MORVANE_UPDATE_CA_FILE: no file ${ca_file}")
    endif()
    file(READ "${ca_file}" MORVANE_UPDATE_TRUST_ANCHOR)
    if(NOT MORVANE_UPDATE_TRUST_ANCHOR MATCHES "-----BEGIN CERTIFICATE-----")
      message(FATAL_ERROR "MORVANE_UPDATE_CA_FILE: ${ca_file} holds no PEM certificate")
    endif()
    string(FIND "${MORVANE_UPDATE_TRUST_ANCHOR}" ")morvane\"" raw_string_end)
    if(NOT raw_string_end EQUAL -1)
      message(FATAL_ERROR "MORVANE_UPDATE_CA_FILE: ${ca_file} cannot be embedded as written")
    endif()
  endif()
  if(NOT endpoint MATCHES "^https://([^/:?#]+)")
    message(FATAL_ERROR "MORVANE_UPDATE_ENDPOINT must be an https URL with a host")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" MORVANE_UPDATE_HOST)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_settings.cpp.in ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND base64 -w0 ${PUBLIC_KEY_FILE} OUTPUT_VARIABLE key RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read the public key ${PUBLIC_KEY_FILE}")
  endif()
  morvane_write_build_settings("${OUT}" "${ENDPOINT}" "${key}" "${CA_FILE}")
endif()
