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

include(${CMAKE_CURRENT_LIST_DIR}/write_build_settings.cmake)
set(MORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
morvane_write_build_settings(${MORVANE_GENERATED_DIR}/build_settings.cpp "${MORVANE_UPDATE_ENDPOINT}"
                             "${MORVANE_UPDATE_PUBLIC_KEY}" "${MORVANE_UPDATE_CA_FILE}")
if(MORVANE_UPDATE_CA_FILE)
  # A new certificate in the same file configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${MORVANE_UPDATE_CA_FILE}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h ${MORVANE_GENERATED_DIR}/build_settings.h COPYONLY)

# morvane_build_settings_library(NAME SOURCE): one variant's values.
function(morvane_build_settings_library name source)
  add_library(${name} STATIC ${source})
  target_include_directories(${name} PRIVATE ${MORVANE_GENERATED_DIR})
endfunction()
morvane_build_settings_library(morvane_build_settings ${MORVANE_GENERATED_DIR}/build_settings.cpp)

# The libraries that read the settings link the variant that the program (or
# test) they end up in names in its property MORVANE_BUILD_SETTINGS, and
# the built-in one when it names none: only a program that asks for it
# trusts anything but the built-in settings.
foreach(reader morvane_updates morvane_shell)
  target_include_directories(${reader} PRIVATE ${MORVANE_GENERATED_DIR})
  target_link_libraries(${reader} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:MORVANE_BUILD_SETTINGS>>,$<TARGET_PROPERTY:MORVANE_BUILD_SETTINGS>,morvane_build_settings>")
endforeach()
