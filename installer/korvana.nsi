; The installer of one edition of Korvana, in Czech, for the user who runs
; it, without administrator rights. Every edition goes into one folder,
; %LOCALAPPDATA%\Programs\Korvana, where the editions find each other;
; installing one adds its KX*.EXE and removes none. The shortcuts, in the
; Start menu and (on by default) in the Startup folder, start the newest
; edition there in the user's Documents folder, where the diary DIAR.TXT
; lives. Each edition has its own uninstaller and Add/Remove entry; the
; shortcuts go with the last edition, and the diary is never removed. The
; user's choice of the Startup shortcut is remembered for every edition's
; installer, a silent one too.
;
; Made by make_installer.sh, which gives:
;   PROGRAM          the edition's executable to install
;   EXE              its file name, e.g. KX5.EXE
;   YEAR             its year, e.g. 2005
;   FILE_VERSION     its file version, e.g. 4.1.2005
;   VERSION_NUMBERS  the same as four numbers, e.g. 4.1.2005.0
;   PRODUCT_VERSION  the product version, e.g. 1.12
;   HOST             the host of the program's web page, http://HOST/tavra.htm
;   DIARY            the sample diary (Windows-1250, CR LF)
;   OUTFILE          the installer to write
; Runs silently with /S.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; No packed file keeps its modification time (every File, the plug-ins' too):
; the same sources then give the same installer, whenever it is made.
SetDateSave off

!define PRODUCT "Korvana ${YEAR}"
!define UNINSTALLER "Odinstalovat Korvanu ${YEAR}.exe"
; The uninstaller's name before it was put in the accusative, removed when
; an edition is installed again over it.
!define OLD_UNINSTALLER "Odinstalovat Korvana ${YEAR}.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvana ${YEAR}"
!define MENU_FOLDER "$SMPROGRAMS\Korvana"
!define STARTUP_SHORTCUT "$SMSTARTUP\Korvana.lnk"
; The user's settings, shared by every edition: "Startup" (1 or 0) is the
; Startup choice as it was left.
!define SETTINGS_KEY "Software\Korvana"
!define HOME_PAGE "http://${HOST}/tavra.htm"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korvana"
BrandingText "${PRODUCT}"
Caption "Instalace programu ${PRODUCT}"
UninstallCaption "Odinstalace programu ${PRODUCT}"

; No copyright line: the version block names no one.
!pragma warning disable 9100
VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=1029 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1029 "FileDescription" "Instalace programu ${PRODUCT}"
VIAddVersionKey /LANG=1029 "FileVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1029 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1029 "InternalName" "Korvana-${YEAR}-instalace"
VIAddVersionKey /LANG=1029 "OriginalFilename" "Korvana-${YEAR}-instalace.exe"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_WELCOMEPAGE_TITLE "Instalace programu ${PRODUCT}"
!define MUI_WELCOMEPAGE_TEXT "Korvana ukáže při každém spuštění dvě hesla dne a po nich vaše připomínky z diáře.$\r$\n$\r$\nInstalátor nainstaluje ročník ${YEAR} jen pro vás, bez práv správce, do složky Korvana, kam se instalují všechny ročníky. Ročníky, které už máte nainstalované, ponechá. Do složky Dokumenty uloží ukázkový diář DIAR.TXT, pokud tam ještě žádný není.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Spouštění při přihlášení"
!define MUI_PAGE_HEADER_SUBTEXT "Má se Korvana spouštět po každém přihlášení do Windows?"
!define MUI_COMPONENTSPAGE_TEXT_TOP "Zaškrtnutá volba Spouštět při přihlášení spustí po každém přihlášení nejnovější nainstalovaný ročník a platí pro všechny ročníky. $_CLICK"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; The finish page offers to start the program as the Start-menu entry
; starts it, and to open the diary as the Diář entry opens it.
!define MUI_FINISHPAGE_TITLE "Korvana ${YEAR} je nainstalovaná"
!define MUI_FINISHPAGE_TEXT "Program najdete v nabídce Start ve složce Korvana a diář DIAR.TXT ve složce Dokumenty.$\r$\n$\r$\nPrůvodce zavřete tlačítkem Dokončit."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Spustit program Korvana"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Otevřít diář (DIAR.TXT v Dokumentech)"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION OpenDiary
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Odinstaluje se jen ročník ${YEAR}. Ostatní ročníky i diář DIAR.TXT v Dokumentech zůstanou."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

; The file name of the newest edition in the folder, empty when there is none.
Var Newest

; Both the installer and the uninstaller need these; NSIS wants the
; uninstaller's functions named with "un.".
!macro EditionFunctions un
  ; The year of the edition whose file name is on the stack (KX.EXE is 2001,
  ; KXn.EXE is 2000 + n, n from 2 on, without leading zeros), or 0 for a
  ; name that is no edition's.
  Function ${un}EditionYear
    Exch $0
    Push $1
    Push $2
    StrLen $1 $0
    StrCpy $2 $0 2
    ${If} $1 < 6
    ${OrIf} $2 != "KX"
      StrCpy $0 0
    ${Else}
      StrCpy $2 $0 "" -4
      IntOp $1 $1 - 6
      StrCpy $0 $0 $1 2
      ${If} $2 != ".EXE"
        StrCpy $0 0
      ${ElseIf} $0 == ""
        StrCpy $0 2001
      ${Else}
        ; Digits only: the number's own decimal text is the text itself.
        IntOp $1 $0 + 0
        IntFmt $2 "%d" $1
        ${If} $2 != $0
        ${OrIf} $1 < 2
        ${OrIf} $1 > 63535
          StrCpy $0 0
        ${Else}
          IntOp $0 $1 + 2000
        ${EndIf}
      ${EndIf}
    ${EndIf}
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; Sets $Newest to the edition of the latest year in the folder.
  Function ${un}FindNewest
    Push $0
    Push $1
    Push $2
    Push $3
    StrCpy $Newest ""
    StrCpy $3 0
    FindFirst $0 $1 "$INSTDIR\KX*.EXE"
    ${DoWhile} $1 != ""
      ${IfNot} ${FileExists} "$INSTDIR\$1\*.*"
        Push $1
        Call ${un}EditionYear
        Pop $2
        ${If} $2 > $3
          StrCpy $3 $2
          StrCpy $Newest $1
        ${EndIf}
      ${EndIf}
      FindNext $0 $1
    ${Loop}
    FindClose $0
    Pop $3
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd

  ; Points the Start-menu entries at the newest edition, started in the
  ; user's Documents folder, where its diary is.
  Function ${un}MakeMenuEntries
    CreateDirectory "${MENU_FOLDER}"
    SetOutPath "$DOCUMENTS"
    CreateShortcut "${MENU_FOLDER}\Korvana.lnk" "$INSTDIR\$Newest" "" "$INSTDIR\$Newest" 0 \
      SW_SHOWNORMAL "" "Hesla na každý den a připomínky z diáře"
    CreateShortcut "${MENU_FOLDER}\Diář.lnk" "$WINDIR\notepad.exe" '"$DOCUMENTS\DIAR.TXT"' \
      "$WINDIR\notepad.exe" 0 SW_SHOWNORMAL "" "Diář připomínek, soubor DIAR.TXT v Dokumentech"
  FunctionEnd

  ; Returns once the edition's file can be replaced or removed: while the
  ; program runs (the box of a logon run is open), the system refuses to
  ; write it (a sharing violation), and the user is asked to close it and
  ; try again. Cancel, and a silent run, which cannot ask, end the run
  ; there (exit code 2), before anything is changed. Any other failure is
  ; left to the writing itself to report.
  Function ${un}WaitUntilWritable
    Push $0
    Push $1
    ${DoWhile} ${FileExists} "$INSTDIR\${EXE}"
      ; GENERIC_WRITE, shared with everyone, OPEN_EXISTING.
      System::Call 'kernel32::CreateFileW(w "$INSTDIR\${EXE}", i 0x40000000, i 7, p 0, i 3, \
        i 0, p 0) p .r0 ?e'
      Pop $1
      ${If} $0 != -1
        System::Call 'kernel32::CloseHandle(p r0)'
        ${Break}
      ${EndIf}
      ; ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION
      ${If} $1 != 32
      ${AndIf} $1 != 33
        ${Break}
      ${EndIf}
      ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Korvana je spuštěná: zavřete její okénko s heslem nebo připomínkou a klikněte na Opakovat." /SD IDCANCEL IDCANCEL`
        DetailPrint "Korvana je spuštěná, $INSTDIR\${EXE} nelze přepsat."
        SetErrorLevel 2
        Abort
      ${EndIf}
    ${Loop}
    Pop $1
    Pop $0
  FunctionEnd

  Function ${un}MakeStartupShortcut
    SetOutPath "$DOCUMENTS"
    CreateShortcut "${STARTUP_SHORTCUT}" "$INSTDIR\$Newest" "" "$INSTDIR\$Newest" 0 \
      SW_SHOWNORMAL "" "Hesla na každý den a připomínky z diáře"
  FunctionEnd
!macroend
!insertmacro EditionFunctions ""
!insertmacro EditionFunctions "un."

; The size in bytes of the file named on the stack, in its place; 0 for
; none.
Function FileSize
  Exch $0
  Push $1
  ClearErrors
  FileOpen $1 $0 r
  ${If} ${Errors}
    StrCpy $0 0
  ${Else}
    FileSeek $1 0 END $0
    FileClose $1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

Function .onInit
  SetShellVarContext current
  Call CheckDocuments
  Call OfferStartupChoice
FunctionEnd

; The diary lives in the user's Documents folder, and the shortcuts start
; the program there. Where the system names no such folder (its name is
; then no path at all) or a file stands in its place, the install stops
; before anything is written, with exit code 3.
Function CheckDocuments
  Push $0
  Push $1
  ; A drive's path (C:\...) or a network one (\\server\...), and a folder.
  StrCpy $0 $DOCUMENTS 2 1
  StrCpy $1 $DOCUMENTS 2
  ${If} $0 == ":\"
  ${OrIf} $1 == "\\"
  ${AndIf} ${FileExists} "$DOCUMENTS\*.*"
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "Složka Dokumenty chybí nebo je na jejím místě soubor. Instalátor do ní ukládá ukázkový diář DIAR.TXT a Korvana se v ní spouští, a proto teď program nelze nainstalovat. Nic se nezměnilo." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  ; A first install is one into a folder with no edition yet.
  Call FindNewest
  StrCpy $0 $Newest

  SetOutPath "$INSTDIR"
  Call WaitUntilWritable
  File "/oname=${EXE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  Delete "$INSTDIR\${OLD_UNINSTALLER}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  ; The file version, which names the year: the editions side by side are
  ; told apart in the list.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${FILE_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Korvana"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" \
    "Licence MIT; hesla z Bible kralické (1613), volné dílo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; The edition's own files in KB, rounded up: the shared folder holds the
  ; other editions too.
  Push "$INSTDIR\${EXE}"
  Call FileSize
  Push "$INSTDIR\${UNINSTALLER}"
  Call FileSize
  Pop $1
  Pop $2
  IntOp $1 $1 + $2
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1

  ; The sample diary, on the first install only, and never over a diary
  ; that is there.
  ${If} $0 == ""
  ${AndIfNot} ${FileExists} "$DOCUMENTS\DIAR.TXT"
    SetOutPath "$DOCUMENTS"
    SetOverwrite off
    File "/oname=DIAR.TXT" "${DIARY}"
    SetOverwrite on
  ${EndIf}
SectionEnd

Section "Spouštět při přihlášení" SecStartup
SectionEnd

; The shared shortcuts, once the edition is in place; the Startup one as
; the user chose, and the choice kept for the next installer.
Section "-Shortcuts"
  Call FindNewest
  Call MakeMenuEntries
  ${If} ${SectionIsSelected} ${SecStartup}
    Call MakeStartupShortcut
    WriteRegDWORD HKCU "${SETTINGS_KEY}" "Startup" 1
  ${Else}
    Delete "${STARTUP_SHORTCUT}"
    WriteRegDWORD HKCU "${SETTINGS_KEY}" "Startup" 0
  ${EndIf}
SectionEnd

; Ticks the Startup choice as the user left it. With nothing remembered, a
; folder that holds an edition already keeps what its Startup shortcut
; says (an installer that did not remember the choice put the editions
; there), and a first install starts the program at logon.
Function OfferStartupChoice
  Push $0
  ClearErrors
  ReadRegDWORD $0 HKCU "${SETTINGS_KEY}" "Startup"
  ${If} ${Errors}
    ; A "0" or "1" set by hand as text counts the same as the number.
    ClearErrors
    ReadRegStr $0 HKCU "${SETTINGS_KEY}" "Startup"
  ${EndIf}
  ${If} ${Errors}
  ${OrIf} $0 == ""
    StrCpy $0 1
    Call FindNewest
    ${If} $Newest != ""
    ${AndIfNot} ${FileExists} "${STARTUP_SHORTCUT}"
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  ${If} $0 == 0
    !insertmacro UnselectSection ${SecStartup}
  ${Else}
    !insertmacro SelectSection ${SecStartup}
  ${EndIf}
  Pop $0
FunctionEnd

; The finish page's offers. The installer runs as the user, without
; elevation, and so does what it starts.
Function StartProgram
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\$Newest"'
FunctionEnd

Function OpenDiary
  SetOutPath "$DOCUMENTS"
  Exec '"$WINDIR\notepad.exe" "$DOCUMENTS\DIAR.TXT"'
FunctionEnd

Section "Uninstall"
  Call un.WaitUntilWritable
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; The shortcuts go over to the newest edition left, or go with the last.
  Call un.FindNewest
  ${If} $Newest == ""
    Delete "${MENU_FOLDER}\Korvana.lnk"
    Delete "${MENU_FOLDER}\Diář.lnk"
    RMDir "${MENU_FOLDER}"
    Delete "${STARTUP_SHORTCUT}"
  ${Else}
    Call un.MakeMenuEntries
    ${If} ${FileExists} "${STARTUP_SHORTCUT}"
      Call un.MakeStartupShortcut
    ${EndIf}
  ${EndIf}
  ; The folder goes only when nothing is left in it; the diary is the
  ; user's and stays.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
SectionEnd
