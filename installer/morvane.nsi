; The setup program of the Windows program. It installs for the current user
; only, without elevation (a quiet update must never stop at a UAC prompt):
; morvane.exe and the extension folder ozon-extension beside it, in
; %LOCALAPPDATA%\Programs\<title> or where an earlier installation is
; registered, a Start-menu shortcut and an uninstaller registered under HKCU.
;
; The running program starts it for an update as
;   setup.exe /S /UPDATE /R /ARGS <the program's own arguments>
; /S    installs without a question;
; /UPDATE replaces the installed program where it is (without the question
;       for a folder; a registered installation's folder is also the one
;       offered otherwise);
; /R    starts the program again afterwards, with the text after /ARGS as its
;       arguments, passed on exactly as written (the program quoted them as
;       CommandLineToArgvW reads them back).
; A program that runs is asked to end as its tray's "Выход" ends it: a
; WM_CLOSE to its loop window (class MorvaneDesktopLoop), never a kill; an
; interactive run asks the user first and stops when they decline (exit code
; 1). Before it replaces a file it waits, for at most 30 s, until the program
; has ended (a program file that only the browsers' hosts still run from is
; moved aside); when the program file stays held, a quiet run ends with exit
; code 2 and changes nothing (an interactive one asks to retry); a file it
; cannot write ends it with exit code 3. After either, a quiet run leaves
; word of it for the program in its data folder
; (%APPDATA%\tarvik_tools\morvane\update-failed.json,
; {"version":"<this version>","reason":"held"|"write"}), which the program
; tells the user at its next start, and /R starts the program the user has,
; tried again within the same wait while its file cannot be run.
;
; The uninstaller asks the running program to end in the same way. Windows
; runs its registered command, "uninstall.exe" _?=<folder> (/S for the quiet
; one), in place and waits for it, so its exit code is the uninstaller's own
; (2: the program file stayed held, nothing removed); a copy of it in the
; temporary folder removes uninstall.exe and the folder once it has ended.
;
; makensis -INPUTCHARSET UTF8 -DDEFINES=<file> morvane.nsi, where the file
; (written by cmake/setup_program.cmake) defines PRODUCT_TITLE,
; PRODUCT_VERSION, PRODUCT_PUBLISHER, PRODUCT_IDENTIFIER, NATIVE_HOST_NAME,
; HOST_KEY_BEFORE_BROWSER and HOST_KEY_AFTER_BROWSER (what stands around the
; browser's part in a host key), DATA_DIR (the data folder below %APPDATA%),
; STAGE_DIR (morvane.exe and ozon-extension\), ICON_FILE and OUT_FILE and the
; macro FOR_EACH_HOST_BROWSER (inserts the macro it is given once per browser
; whose host key the program writes, with the browser's part of the key).
; The names the program also uses come from its own headers (the host name,
; the browsers, the parts of their keys, the data folder).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include /CHARSET=UTF8 "${DEFINES}"
!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh

!define PROGRAM_FILE "morvane.exe"
!define EXTENSION_DIR "ozon-extension"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_IDENTIFIER}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The running program's single-instance mutex: it exists while the program runs.
!define INSTANCE_MUTEX "Local\${PRODUCT_IDENTIFIER}"
; The class of the program's hidden loop window, which takes WM_CLOSE as an
; end request (platform/win32/desktop_tray.h).
!define LOOP_WINDOW_CLASS "MorvaneDesktopLoop"
; The note of a quiet run that failed, in the data folder DATA_DIR
; (updates/setup_outcome.h).
!define FAILED_NOTE "update-failed.json"
!define WAIT_LIMIT_MS 30000
; Exit codes of a run that the user called off, of a quiet run that found
; the program file held, and that could not write a file.
!define EXIT_CANCELLED 1
!define EXIT_HELD 2
!define EXIT_WRITE_FAILED 3

Name "${PRODUCT_TITLE}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_TITLE}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_PUBLISHER}"

VIProductVersion "${PRODUCT_VERSION}.0"
VIFileVersion "${PRODUCT_VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_TITLE}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Установка «${PRODUCT_TITLE}»"
VIAddVersionKey /LANG=0 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT_PUBLISHER}"

Var Updating       ; 1 with /UPDATE
Var Relaunch       ; 1 with /R
Var ProgramArgs    ; the text after "/ARGS ", as the program wrote it

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpdating
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenRelaunched
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"
; What comes next, in the words of the users' guide (docs/windows-guide-ru.md).
!define MUI_FINISHPAGE_TEXT "«${PRODUCT_TITLE}» установлена. Программа работает в фоне: её значок — в трее у часов (если его не видно, нажмите стрелку рядом с часами). Щелчок по значку открывает страницу программы в браузере.$\r$\n$\r$\nДля Ozon: в разделе «Ozon» нажмите «Положить папку на рабочий стол» и загрузите эту папку на странице расширений браузера («Режим разработчика» → «Загрузить распакованное расширение»)."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; Reads the command line after the program's name word by word (a word in
; double quotes counts as one): /UPDATE and /R set their flags; at the word
; /ARGS the rest of the line, after the one space that follows it, is the
; program's arguments, kept as written.
Function ReadCommandLine
  ${GetParameters} $R0
  StrLen $R1 $R0
  StrCpy $R2 0
  ${DoWhile} $R2 < $R1
    StrCpy $R3 $R0 1 $R2
    ${If} $R3 == " "
      IntOp $R2 $R2 + 1
      ${Continue}
    ${EndIf}
    StrCpy $R4 $R2  ; the word's end: the next space outside double quotes
    StrCpy $R5 0
    ${DoWhile} $R4 < $R1
      StrCpy $R3 $R0 1 $R4
      ${If} $R3 == '"'
        IntOp $R5 1 - $R5
      ${ElseIf} $R3 == " "
      ${AndIf} $R5 == 0
        ${Break}
      ${EndIf}
      IntOp $R4 $R4 + 1
    ${Loop}
    IntOp $R6 $R4 - $R2
    StrCpy $R7 $R0 $R6 $R2
    ${If} $R7 == "/ARGS"
      IntOp $R4 $R4 + 1
      StrCpy $ProgramArgs $R0 "" $R4
      ${Break}
    ${ElseIf} $R7 == "/UPDATE"
      StrCpy $Updating 1
    ${ElseIf} $R7 == "/R"
      StrCpy $Relaunch 1
    ${EndIf}
    StrCpy $R2 $R4
  ${Loop}
FunctionEnd

; Sets $R9 to 1 while the program runs (its instance mutex exists), else 0.
!macro PROGRAM_RUNNING_FUNCTION un
Function ${un}ProgramRunning
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}") p .R9'
  ${If} $R9 P<> 0
    System::Call 'kernel32::CloseHandle(p R9)'
    StrCpy $R9 1
  ${Else}
    StrCpy $R9 0
  ${EndIf}
FunctionEnd
!macroend
!insertmacro PROGRAM_RUNNING_FUNCTION ""
!insertmacro PROGRAM_RUNNING_FUNCTION "un."

; When the program runs, asks it to end as "Выход" does (the print queue
; and the statistics close as they should): WM_CLOSE to every loop window of
; its class (a second launch may show one for a moment). Interactive, the
; user is asked first; declined, the run ends with EXIT_CANCELLED, nothing
; changed. WaitForProgram then waits for the end.
!macro CLOSE_PROGRAM_FUNCTION un
Function ${un}CloseProgram
  Call ${un}ProgramRunning
  ${If} $R9 == 0
    Return
  ${EndIf}
  ${IfNot} ${Silent}
  ${AndIf} ${Cmd} `MessageBox MB_OKCANCEL|MB_ICONQUESTION "«${PRODUCT_TITLE}» сейчас работает. Чтобы продолжить, программу нужно закрыть — так же, как командой «Выход» в её значке у часов: очередь печати и статистика будут сохранены.$\n$\nЗакрыть «${PRODUCT_TITLE}» и продолжить?" IDCANCEL`
    SetErrorLevel ${EXIT_CANCELLED}
    Quit
  ${EndIf}
  DetailPrint "Закрытие «${PRODUCT_TITLE}»…"
  StrCpy $R9 0
  ${Do}
    System::Call 'user32::FindWindowExW(p 0, p R9, w "${LOOP_WINDOW_CLASS}", p 0) p .R9'
    ${If} $R9 P= 0
      ${Break}
    ${EndIf}
    System::Call 'user32::PostMessageW(p R9, i ${WM_CLOSE}, p 0, p 0)'
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_PROGRAM_FUNCTION ""
!insertmacro CLOSE_PROGRAM_FUNCTION "un."

; Sets $R9 to 1 when FILE can be opened for writing (or is not there), else 0:
; a running program's file, or one another program holds, cannot.
!macro FILE_FREE_FUNCTION un
Function ${un}FileFree
  Exch $R8
  ${If} ${FileExists} "$R8"
    ClearErrors
    FileOpen $R9 "$R8" a
    ${If} ${Errors}
      StrCpy $R9 0
    ${Else}
      FileClose $R9
      StrCpy $R9 1
    ${EndIf}
  ${Else}
    StrCpy $R9 1
  ${EndIf}
  Pop $R8
FunctionEnd
!macroend
!insertmacro FILE_FREE_FUNCTION ""
!insertmacro FILE_FREE_FUNCTION "un."

; Waits, with growing pauses, at most WAIT_LIMIT_MS in all, until the program
; has ended and its file is free. The installer may move a file that only
; other processes of the program still hold (the browsers' native-messaging
; hosts, which run on until the browser starts them anew) out of the way:
; Windows lets a running program's file be renamed, not replaced. $R9: 1 when
; the way is free, 0 when the time ran out.
!macro WAIT_FUNCTION un
Function ${un}WaitForProgram
  Push $R0
  Push $R1
  StrCpy $R0 0
  StrCpy $R1 50
  ${Do}
    Call ${un}ProgramRunning
    ${If} $R9 == 0
      Push "$INSTDIR\${PROGRAM_FILE}"
      Call ${un}FileFree
      ${If} $R9 == 1
        ${Break}
      ${EndIf}
      !if "${un}" == ""
        Delete "$INSTDIR\${PROGRAM_FILE}.old"
        ClearErrors
        Rename "$INSTDIR\${PROGRAM_FILE}" "$INSTDIR\${PROGRAM_FILE}.old"
        ${IfNot} ${Errors}
          StrCpy $R9 1
          ${Break}
        ${EndIf}
      !endif
    ${EndIf}
    StrCpy $R9 0
    ${If} $R0 >= ${WAIT_LIMIT_MS}
      ${Break}
    ${EndIf}
    ${If} $R0 == 0
      DetailPrint "Ожидание завершения «${PRODUCT_TITLE}»…"
    ${EndIf}
    Sleep $R1
    IntOp $R0 $R0 + $R1
    IntOp $R1 $R1 * 2
    ${If} $R1 > 2000
      StrCpy $R1 2000
    ${EndIf}
  ${Loop}
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro WAIT_FUNCTION ""
!insertmacro WAIT_FUNCTION "un."

; Waits for the program; when its file stays held, a quiet run ends with
; EXIT_HELD and an interactive one asks whether to try again.
!macro WAIT_OR_QUIT_FUNCTION un
Function ${un}WaitOrQuit
  ${Do}
    Call ${un}WaitForProgram
    ${If} $R9 == 1
      Return
    ${EndIf}
    ${If} ${Silent}
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Файл программы «${PRODUCT_TITLE}» занят: закройте программу и браузеры, в которых работает её расширение, и повторите." \
      IDRETRY +2
    ${Break}
  ${Loop}
  !if "${un}" == ""
    Push "held"
    Call LeaveFailureNote
    Call StartProgramIfAsked
  !endif
  SetErrorLevel ${EXIT_HELD}
  Quit
FunctionEnd
!macroend
!insertmacro WAIT_OR_QUIT_FUNCTION ""
!insertmacro WAIT_OR_QUIT_FUNCTION "un."

; A quiet run that failed: nobody sees its exit code, so it leaves word for
; the program, which tells the user at its next start. The reason on the
; stack: "held" or "write"; "" after a successful installation, which takes
; away what an earlier failure left.
Function LeaveFailureNote
  Exch $R8
  Push $R7
  ReadEnvStr $R7 APPDATA
  ${If} $R7 == ""
    StrCpy $R7 "$APPDATA"
  ${EndIf}
  StrCpy $R7 "$R7\${DATA_DIR}"
  ${If} $R8 == ""
    Delete "$R7\${FAILED_NOTE}"
  ${ElseIf} ${Silent}
    CreateDirectory "$R7"
    ClearErrors
    FileOpen $R7 "$R7\${FAILED_NOTE}" w
    ${IfNot} ${Errors}
      FileWrite $R7 '{"version":"${PRODUCT_VERSION}","reason":"$R8"}'
      FileClose $R7
    ${EndIf}
  ${EndIf}
  Pop $R7
  Pop $R8
FunctionEnd

; With /R: starts the installed program with the arguments after /ARGS (also
; after a failed update, so the user keeps the program they had). A program
; file that another program holds without sharing it cannot be run: the
; start is tried again, with growing pauses, for at most WAIT_LIMIT_MS.
Function StartProgramIfAsked
  ${If} $Relaunch == 1
  ${AndIf} ${FileExists} "$INSTDIR\${PROGRAM_FILE}"
    Push $R0
    Push $R1
    SetOutPath "$INSTDIR"
    StrCpy $R0 0
    StrCpy $R1 50
    ${Do}
      ClearErrors
      ${If} $ProgramArgs == ""
        Exec '"$INSTDIR\${PROGRAM_FILE}"'
      ${Else}
        Exec '"$INSTDIR\${PROGRAM_FILE}" $ProgramArgs'
      ${EndIf}
      ${IfNot} ${Errors}
      ${OrIf} $R0 >= ${WAIT_LIMIT_MS}
        ${Break}
      ${EndIf}
      Sleep $R1
      IntOp $R0 $R0 + $R1
      IntOp $R1 $R1 * 2
      ${If} $R1 > 2000
        StrCpy $R1 2000
      ${EndIf}
    ${Loop}
    Pop $R1
    Pop $R0
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $Updating 0
  StrCpy $Relaunch 0
  StrCpy $ProgramArgs ""
  Call ReadCommandLine
FunctionEnd

Function SkipWhenUpdating
  ${If} $Updating == 1
    Abort
  ${EndIf}
FunctionEnd

Function SkipWhenRelaunched
  ${If} $Relaunch == 1
    Abort
  ${EndIf}
FunctionEnd

; A file that cannot be written (NSIS goes on past it and only sets the error
; flag): the installation stops before its entry is written, a quiet run
; with EXIT_WRITE_FAILED.
Function StopIfNotWritten
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  ${IfNot} ${Silent}
    MessageBox MB_OK|MB_ICONSTOP "Не удалось записать файлы «${PRODUCT_TITLE}» в папку $INSTDIR. Установка не завершена."
  ${EndIf}
  Push "write"
  Call LeaveFailureNote
  Call StartProgramIfAsked
  SetErrorLevel ${EXIT_WRITE_FAILED}
  Quit
FunctionEnd

Section
  Call CloseProgram
  Call WaitOrQuit
  Delete "$INSTDIR\${PROGRAM_FILE}.old"
  ClearErrors
  SetOutPath "$INSTDIR"
  ; The extension first: a file of it that stays held stops the update
  ; before the program is replaced.
  File /r "${STAGE_DIR}\${EXTENSION_DIR}"
  Call StopIfNotWritten
  File "${STAGE_DIR}\${PROGRAM_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  Call StopIfNotWritten
  CreateShortcut "$SMPROGRAMS\${PRODUCT_TITLE}.lnk" "$INSTDIR\${PROGRAM_FILE}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_TITLE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; In place (_?=, always last): the caller waits for the uninstaller itself
  ; and gets its exit code, not that of a copy that returns at once.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Push ""
  Call LeaveFailureNote
  Call StartProgramIfAsked
SectionEnd

; The uninstaller's own file and the folder. Run in place (the registered
; command), its file cannot go while it runs: a copy in the temporary folder,
; started with /CLEANUP, removes both once this process has ended. Run from
; NSIS's own copy (uninstall.exe started without _?=), it removes them itself.
Function un.RemoveUninstaller
  ${If} $EXEPATH != "$INSTDIR\${UNINSTALLER}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Return
  ${EndIf}
  GetTempFileName $R0
  Delete "$R0"
  System::Call 'kernel32::CopyFileW(w "$EXEPATH", w "$R0.exe", i 1) i .R1'
  ${If} $R1 != 0
    Exec '"$R0.exe" /S /CLEANUP _?=$INSTDIR'
  ${EndIf}
FunctionEnd

; The copy's whole work with /CLEANUP: waits, with growing pauses, at most
; WAIT_LIMIT_MS, until the uninstaller that started it has ended and its file
; can be deleted, then removes the folder if nothing else is left in it.
Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CLEANUP" $R1
  ${If} ${Errors}
    Return
  ${EndIf}
  StrCpy $R0 0
  StrCpy $R1 50
  ${Do}
    Delete "$INSTDIR\${UNINSTALLER}"
    ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ${OrIf} $R0 >= ${WAIT_LIMIT_MS}
      ${Break}
    ${EndIf}
    Sleep $R1
    IntOp $R0 $R0 + $R1
    IntOp $R1 $R1 * 2
    ${If} $R1 > 2000
      StrCpy $R1 2000
    ${EndIf}
  ${Loop}
  RMDir "$INSTDIR"
  SetErrorLevel 0
  Quit
FunctionEnd

; One browser's host key (Software\<browser>\NativeMessagingHosts\<host>),
; built from the same parts as the program builds it (ozon/host_registry_keys.cpp).
!macro DELETE_HOST_KEY BROWSER
  DeleteRegKey HKCU "${HOST_KEY_BEFORE_BROWSER}${BROWSER}${HOST_KEY_AFTER_BROWSER}${NATIVE_HOST_NAME}"
!macroend

; Removes what the installer and the program put outside the user's data:
; the program's files, the shortcut, the uninstall key, the autostart value
; and the browsers' host keys (they would point at a deleted program). The
; data folder (%APPDATA%\tarvik_tools\morvane: settings, statistics, the
; decision log) stays.
Section "Uninstall"
  Call un.CloseProgram
  Call un.WaitOrQuit
  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\${PROGRAM_FILE}.old"
  RMDir /r "$INSTDIR\${EXTENSION_DIR}"
  Call un.RemoveUninstaller
  Delete "$SMPROGRAMS\${PRODUCT_TITLE}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT_TITLE}"
  !insertmacro FOR_EACH_HOST_BROWSER DELETE_HOST_KEY
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
