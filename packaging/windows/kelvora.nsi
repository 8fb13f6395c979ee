; The Windows installer: Kelvora into Program Files (or the folder a player
; picks, which a later install finds again and upgrades in place), a
; Start-menu shortcut that starts it in its own folder, and an uninstaller in
; the system's list of installed programs that removes every file it put
; there. Silent with /S. A file that cannot be written or removed (the game
; is running, say) is never a success: the installer or uninstaller stops
; with a non-zero status, and a second run once the game is closed does the
; whole job.
; makensis -DVERSION=X.Y.Z -DSTAGE=folder -DFILES=kelvora-files.nsh
;          -DOUT=setup.exe -DICON=kelvora.ico
; (the game's build runs it so, with the version of its project())
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The same files give the same installer: no file keeps the time it was
; staged at.
SetDateSave off
; A file that cannot be written stops the install; it is never skipped.
AllowSkipFiles off

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"

Name "Kelvora ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Kelvora"
; A folder picked for an earlier install is the one offered, and taken by
; /S, again.
InstallDirRegKey HKLM "${KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "Kelvora ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Kelvora"
VIAddVersionKey "FileDescription" "Kelvora installer"
VIAddVersionKey "CompanyName" "The Kelvora developers"
VIAddVersionKey "LegalCopyright" "MIT licence"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kelvora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run Kelvora"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The staged folder's lines: KELVORA_FILES, KELVORA_DELETES, KELVORA_SIZE_KB.
!macro KELVORA_DELETE path
  ClearErrors
  Delete "${path}"
  IfErrors 0 +2
    StrCpy $0 "${path}"
!macroend
!macro KELVORA_RMDIR path
  RMDir "${path}"
!macroend
!include "${FILES}"

; Stops, saying why, while the game runs from the folder: Windows keeps a
; running program's files from being replaced or removed.
!macro KELVORA_NOT_RUNNING un
  Function ${un}NotRunning
    IfFileExists "$INSTDIR\kelvora.exe" 0 done
    check:
      ClearErrors
      FileOpen $1 "$INSTDIR\kelvora.exe" a
      IfErrors running
      FileClose $1
      Goto done
    running:
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Kelvora is running from $INSTDIR. Close the game, then retry." /SD IDCANCEL IDRETRY check
      SetErrorLevel 2
      Quit
    done:
  FunctionEnd
!macroend
!insertmacro KELVORA_NOT_RUNNING ""
!insertmacro KELVORA_NOT_RUNNING "un."

Section
  SetShellVarContext all
  Call NotRunning
  !insertmacro KELVORA_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut's working folder is the one set last: the game's own,
  ; where it finds its pictures.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Kelvora.lnk" "$INSTDIR\kelvora.exe" "" "$INSTDIR\kelvora.exe" 0
  WriteRegStr HKLM "${KEY}" "DisplayName" "Kelvora"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "The Kelvora developers"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\kelvora.exe,0"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; Silent, as package managers run it and read its status, the uninstaller
  ; runs in place (_?=): run as UninstallString, it hands over to a copy of
  ; itself and ends at once with 0, whatever the copy then does.
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" ${KELVORA_SIZE_KB}
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

; Started with /TIDY by an uninstall run in place, which could not remove
; its own program: this copy of it, run from the temporary folder, removes
; that program and the folder once it has ended.
Function un.onInit
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/TIDY" $R1
  IfErrors done
    StrCpy $R2 0
    retry:
      ClearErrors
      Delete "$INSTDIR\uninstall.exe"
      IfErrors 0 gone
      IntOp $R2 $R2 + 1
      Sleep 100
      IntCmp $R2 1200 gone retry gone
    gone:
    RMDir "$INSTDIR"
    Quit
  done:
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.NotRunning
  ; $0 names the first file that could not be removed.
  StrCpy $0 ""
  !insertmacro KELVORA_DELETES
  ; What SDL's start-up module leaves when the game printed something.
  !insertmacro KELVORA_DELETE "$INSTDIR\stdout.txt"
  !insertmacro KELVORA_DELETE "$INSTDIR\stderr.txt"
  StrCmp $0 "" removed
    ; The shortcut, the entry and the uninstaller stay, so that the
    ; uninstall can be run again.
    MessageBox MB_OK|MB_ICONSTOP "$0 could not be removed. Close Kelvora, then uninstall again." \
      /SD IDOK
    SetErrorLevel 2
    Quit
  removed:
  Delete "$SMPROGRAMS\Kelvora.lnk"
  DeleteRegKey HKLM "${KEY}"
  ClearErrors
  Delete "$INSTDIR\uninstall.exe"
  IfErrors 0 tidy
    ; Run in place, this program cannot remove itself while it runs.
    Exec '"$INSTDIR\uninstall.exe" /S /TIDY'
    Goto end
  tidy:
  RMDir "$INSTDIR"
  end:
SectionEnd
