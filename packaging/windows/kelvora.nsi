; The Windows installer: Kelvora into Program Files, a Start-menu shortcut
; that starts it in its own folder, and an uninstaller in the system's list
; of installed programs that removes every file it put there. Silent with /S.
; makensis -DVERSION=1.0.0 -DSTAGE=folder -DOUT=setup.exe -DICON=kelvora.ico
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"

Name "Kelvora ${VERSION}"
OutFile "${OUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Kelvora"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Kelvora"
VIAddVersionKey "FileDescription" "Kelvora installer"
VIAddVersionKey "CompanyName" "The Kelvora developers"
VIAddVersionKey "LegalCopyright" "MIT licence"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\kelvora.exe"
  File "${STAGE}\SDL.dll"
  File "${STAGE}\universe.jpg"
  File "${STAGE}\board.png"
  File "${STAGE}\ball.png"
  File "${STAGE}\brick.png"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  SetOutPath "$INSTDIR\licences"
  File "${STAGE}\licences\SDL-LGPL-2.1.txt"
  File "${STAGE}\licences\libpng.txt"
  File "${STAGE}\licences\libjpeg-turbo.txt"
  File "${STAGE}\licences\zlib.txt"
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
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Kelvora.lnk"
  Delete "$INSTDIR\kelvora.exe"
  Delete "$INSTDIR\SDL.dll"
  Delete "$INSTDIR\universe.jpg"
  Delete "$INSTDIR\board.png"
  Delete "$INSTDIR\ball.png"
  Delete "$INSTDIR\brick.png"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  ; What SDL's start-up module leaves when the game printed something.
  Delete "$INSTDIR\stdout.txt"
  Delete "$INSTDIR\stderr.txt"
  Delete "$INSTDIR\licences\SDL-LGPL-2.1.txt"
  Delete "$INSTDIR\licences\libpng.txt"
  Delete "$INSTDIR\licences\libjpeg-turbo.txt"
  Delete "$INSTDIR\licences\zlib.txt"
  RMDir "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
