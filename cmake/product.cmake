# The product's identity for the build (the project's version, the Windows
# program's version resource, the setup program), read from src/core/product.h, so that each
# value is written once. Included before project(): it runs no compiler.
set(MORVANE_PRODUCT_HEADER ${CMAKE_CURRENT_LIST_DIR}/../src/core/product.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MORVANE_PRODUCT_HEADER})
file(READ ${MORVANE_PRODUCT_HEADER} product_header)
foreach(field Title:TITLE Version:VERSION Identifier:IDENTIFIER Company:COMPANY)
  string(REPLACE ":" ";" field ${field})
  list(GET field 0 constant)
  list(GET field 1 variable)
  if(NOT product_header MATCHES "k${constant} = \"([^\"]+)\"")
    message(FATAL_ERROR "${MORVANE_PRODUCT_HEADER}: no k${constant}")
  endif()
  set(MORVANE_PRODUCT_${variable} "${CMAKE_MATCH_1}")
endforeach()
if(NOT MORVANE_PRODUCT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "${MORVANE_PRODUCT_HEADER}: kVersion must be MAJOR.MINOR.PATCH, not ${MORVANE_PRODUCT_VERSION}")
endif()
