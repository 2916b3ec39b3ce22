# Settings fixed when the program is built. The defaults name a host under a
# reserved test domain (no vendor host is known yet) and a public key whose
# secret half was never kept, so a default build accepts no update at all.
# scripts/run --local-updates builds a separate program that trusts the local
# vendor service instead.
set(MORVANE_UPDATE_ENDPOINT
    "https://mrvn.test/api/morvane/update?current={{current_version}}&target={{target}}&arch={{arch}}"
    CACHE STRING "Update endpoint template (https)")
set(MORVANE_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMTM1MDI4MkY2N0ZBMTBCRApSV1M5RVBwbkx5aFFFeVNkL1NabC8yQnpIL2c4ckRuY3lLOHpxN2thLzNsQWt5a1NaOG8xUFVyVgo="
    CACHE STRING "Base64 of the minisign public-key file that updates are verified with")
set(MORVANE_UPDATE_CA_FILE "" CACHE STRING "PEM file of a CA trusted for updates in place of the system's roots")

# The CA's certificate goes into the program as its PEM text, read here: the
# program names no file of the building machine.
set(MORVANE_UPDATE_TRUST_ANCHOR "")
if(MORVANE_UPDATE_CA_FILE)
  if(NOT EXISTS "${MORVANE_UPDATE_CA_FILE}")
    message(FATAL_ERROR "MORVANE_UPDATE_CA_FILE: no file ${MORVANE_UPDATE_CA_FILE}")
  endif()
  file(READ "${MORVANE_UPDATE_CA_FILE}" MORVANE_UPDATE_TRUST_ANCHOR)
  if(NOT MORVANE_UPDATE_TRUST_ANCHOR MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "MORVANE_UPDATE_CA_FILE: ${MORVANE_UPDATE_CA_FILE} holds no PEM certificate")
  endif()
  string(FIND "${MORVANE_UPDATE_TRUST_ANCHOR}" ")morvane\"" raw_string_end)
  if(NOT raw_string_end EQUAL -1)
    message(FATAL_ERROR "MORVANE_UPDATE_CA_FILE: ${MORVANE_UPDATE_CA_FILE} cannot be embedded as written")
  endif()
  # A new certificate in the same file configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${MORVANE_UPDATE_CA_FILE}")
endif()

# The download host is the endpoint's host, lower case.
if(NOT MORVANE_UPDATE_ENDPOINT MATCHES "^https://([^/:?#]+)")
  message(FATAL_ERROR "MORVANE_UPDATE_ENDPOINT must be an https URL with a host")
endif()
string(TOLOWER "${CMAKE_MATCH_1}" MORVANE_UPDATE_HOST)

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
target_include_directories(morvane_updates PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_include_directories(morvane_shell PRIVATE ${CMAKE_BINARY_DIR}/generated)
