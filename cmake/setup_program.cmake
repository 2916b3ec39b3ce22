# The setup program of the Windows build: installer/morvane.nsi made with
# Debian's NSIS (makensis) around the stripped program and the extension
# folder, as build-windows/morvane-setup-VERSION.exe.
find_program(MORVANE_MAKENSIS makensis)
if(NOT MORVANE_MAKENSIS)
  message(FATAL_ERROR "makensis not found (scripts/setup installs nsis)")
endif()

# The text of `inline constexpr const char* NAME = "...";` in HEADER, with
# the C++ escape of a backslash undone.
function(morvane_header_constant header name out)
  file(STRINGS ${header} line ENCODING UTF-8 REGEX "${name} = \"")
  if(NOT line MATCHES "${name} = \"([^\"]+)\"")
    message(FATAL_ERROR "${header}: no ${name}")
  endif()
  string(REPLACE "\\\\" "\\" text "${CMAKE_MATCH_1}")
  set(${out} "${text}" PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
# The C++ strings of `inline constexpr const char* NAME[] = {"...", ...};` in
# HEADER, as a list joined by "|" (a list that passes a command line whole),
# with the C++ escape of a backslash undone.
function(morvane_header_strings header name out)
  file(READ ${header} text ENCODING UTF-8)
  if(NOT text MATCHES "${name}\\[\\] = {([^}]+)}")
    message(FATAL_ERROR "${header}: no ${name}")
  endif()
  string(REGEX MATCHALL "\"[^\"]+\"" quoted "${CMAKE_MATCH_1}")
  string(REPLACE "\"" "" strings "${quoted}")
  string(REPLACE "\\\\" "\\" strings "${strings}")
  string(REPLACE ";" "|" strings "${strings}")
  set(${out} "${strings}" PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
# The product's names come from cmake/product.cmake (MORVANE_PRODUCT_*); the
# names the program and the setup program must agree on from the program's
# own headers, so that each is written once.
morvane_header_constant(${CMAKE_SOURCE_DIR}/src/ozon/extension_id.h kNativeHostName MORVANE_NATIVE_HOST_NAME)
morvane_header_strings(${CMAKE_SOURCE_DIR}/src/ozon/host_registration.h kHostRegistryBrowsers MORVANE_HOST_BROWSERS)
morvane_header_constant(${CMAKE_SOURCE_DIR}/src/ozon/host_registration.h kHostKeyBeforeBrowser MORVANE_HOST_KEY_BEFORE)
morvane_header_constant(${CMAKE_SOURCE_DIR}/src/ozon/host_registration.h kHostKeyAfterBrowser MORVANE_HOST_KEY_AFTER)
morvane_header_constant(${CMAKE_SOURCE_DIR}/src/core/data_dir.h kDataFolderMaker MORVANE_DATA_FOLDER_MAKER)
morvane_header_constant(${CMAKE_SOURCE_DIR}/src/core/data_dir.h kDataFolderName MORVANE_DATA_FOLDER_NAME)

file(GLOB_RECURSE MORVANE_EXTENSION_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ozon-extension/*)

# morvane_setup_program(TARGET NAME PROGRAM EXE_TARGET OUTPUT FILE VERSION V
#                       [MARK TEXT]): a target of `all`
# that makes FILE, the setup program of version V around EXE_TARGET.
function(morvane_setup_program)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;PROGRAM;OUTPUT;VERSION;MARK" "")
  set(optional "")
  if(arg_MARK)
    list(APPEND optional "-DMARK=${arg_MARK}")
  endif()
  get_filename_component(name ${arg_OUTPUT} NAME)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${arg_PROGRAM}> -DSTRIP=${CMAKE_STRIP}
            -DEXTENSION=${CMAKE_SOURCE_DIR}/ozon-extension -DICON=${CMAKE_SOURCE_DIR}/icons/icon.ico
            -DNSIS_SCRIPT=${CMAKE_SOURCE_DIR}/installer/morvane.nsi -DMAKENSIS=${MORVANE_MAKENSIS}
            -DOUT=${arg_OUTPUT} -DTITLE=${MORVANE_PRODUCT_TITLE} -DVERSION=${arg_VERSION}
            -DPUBLISHER=${MORVANE_PRODUCT_COMPANY} -DIDENTIFIER=${MORVANE_PRODUCT_IDENTIFIER}
            -DHOST_NAME=${MORVANE_NATIVE_HOST_NAME} -DHOST_BROWSERS=${MORVANE_HOST_BROWSERS}
            -DHOST_KEY_BEFORE=${MORVANE_HOST_KEY_BEFORE} -DHOST_KEY_AFTER=${MORVANE_HOST_KEY_AFTER}
            "-DDATA_DIR=${MORVANE_DATA_FOLDER_MAKER}\\${MORVANE_DATA_FOLDER_NAME}" ${optional}
            -P ${CMAKE_SOURCE_DIR}/cmake/make_setup_program.cmake
    DEPENDS ${arg_PROGRAM} ${CMAKE_SOURCE_DIR}/installer/morvane.nsi ${CMAKE_SOURCE_DIR}/cmake/make_setup_program.cmake
            ${CMAKE_SOURCE_DIR}/icons/icon.ico ${MORVANE_EXTENSION_FILES}
    COMMENT "Making the setup program ${name}"
    VERBATIM)
  add_custom_target(${arg_TARGET} ALL DEPENDS ${arg_OUTPUT})
endfunction()

morvane_setup_program(TARGET morvane_setup PROGRAM morvane VERSION ${PROJECT_VERSION}
                      OUTPUT ${CMAKE_BINARY_DIR}/morvane-setup-${PROJECT_VERSION}.exe)
