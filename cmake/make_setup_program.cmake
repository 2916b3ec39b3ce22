# Makes one setup program (run as a build step by cmake/setup_program.cmake):
#   cmake -DPROGRAM=EXE -DSTRIP=TOOL -DEXTENSION=DIR -DICON=ICO -DNSIS_SCRIPT=NSI
#         -DMAKENSIS=TOOL -DOUT=SETUP.exe -DTITLE= -DVERSION= -DPUBLISHER=
#         -DIDENTIFIER= -DHOST_NAME= -DHOST_BROWSERS=A|B... -DHOST_KEY_BEFORE=
#         -DHOST_KEY_AFTER= -DDATA_DIR=
#         [-DMARK=TEXT]
#         -P make_setup_program.cmake
# Stages the stripped program (with MARK appended, for a copy that tests tell
# apart by its bytes) and the extension folder in OUT.stage/, writes the
# script's definitions there and runs makensis.
set(stage ${OUT}.stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
execute_process(COMMAND ${STRIP} -o ${stage}/morvane.exe ${PROGRAM} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${STRIP} could not strip ${PROGRAM}")
endif()
if(MARK)
  file(APPEND ${stage}/morvane.exe "${MARK}")
endif()
file(COPY ${EXTENSION} DESTINATION ${stage})

set(defines "")
foreach(pair PRODUCT_TITLE:TITLE PRODUCT_VERSION:VERSION PRODUCT_PUBLISHER:PUBLISHER PRODUCT_IDENTIFIER:IDENTIFIER
             NATIVE_HOST_NAME:HOST_NAME HOST_KEY_BEFORE_BROWSER:HOST_KEY_BEFORE HOST_KEY_AFTER_BROWSER:HOST_KEY_AFTER
             DATA_DIR:DATA_DIR ICON_FILE:ICON OUT_FILE:OUT)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 var)
  if("${${var}}" STREQUAL "" OR "${${var}}" MATCHES "[\"$]")
    message(FATAL_ERROR "make_setup_program: ${var} must be given, without \" or $")
  endif()
  string(APPEND defines "!define ${name} \"${${var}}\"\n")
endforeach()
string(APPEND defines "!define STAGE_DIR \"${stage}\"\n")
# The browsers whose host keys the uninstaller removes: one insert of the
# named macro per browser.
if(HOST_BROWSERS STREQUAL "" OR HOST_BROWSERS MATCHES "[\"$]")
  message(FATAL_ERROR "make_setup_program: HOST_BROWSERS must be given, without \" or $")
endif()
string(REPLACE "|" ";" browsers "${HOST_BROWSERS}")
string(APPEND defines "!macro FOR_EACH_HOST_BROWSER DO\n")
foreach(browser IN LISTS browsers)
  string(APPEND defines "  !insertmacro \${DO} \"${browser}\"\n")
endforeach()
string(APPEND defines "!macroend\n")
file(WRITE ${stage}/defines.nsh "${defines}")

# -WX: a warning of makensis fails the build; -V2: warnings and errors only.
execute_process(COMMAND ${MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DDEFINES=${stage}/defines.nsh ${NSIS_SCRIPT}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "makensis could not make ${OUT}")
endif()
