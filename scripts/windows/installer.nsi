; The Windows installer of Beta Skribon, made by scripts/build-windows.sh:
;   makensis -DSTAGE=<staged installation> -DOUTFILE=<setup.exe> -DVERSION=<x.y> installer.nsi
; The staged folder holds what `cmake --install` lays out for Windows plus the licence texts.
; files.nsh and unfiles.nsh (written beside the stage by the build) list every file and folder,
; so the uninstaller removes exactly what was installed: never the writer's data, which lives in
; %LOCALAPPDATA%\Beta Skribon, and never a file someone else put into the program's folder.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

Name "Beta Skribon"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Beta Skribon"
InstallDirRegKey HKLM "Software\Beta Skribon" "InstallDir"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1029 "ProductName" "Beta Skribon"
VIAddVersionKey /LANG=1029 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1029 "FileDescription" "Instalace programu Beta Skribon"
VIAddVersionKey /LANG=1029 "LegalCopyright" "Licence přibalených knihoven jsou ve složce licence"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Beta Skribon"

!insertmacro MUI_PAGE_LICENSE "${STAGE}/licence/README.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\skribon.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

Section "Beta Skribon"
  SetRegView 64
  ; The program is installed for every user of the machine, and so is its Start menu entry.
  SetShellVarContext all
  !include "${STAGE}.files.nsh"
  ; The marker of an installed copy: its data goes to %LOCALAPPDATA%\Beta Skribon.
  SetOutPath "$INSTDIR"
  FileOpen $0 "$INSTDIR\skribon.installed" w
  FileWrite $0 "Installed by the Beta Skribon installer; the data is in %LOCALAPPDATA%\Beta Skribon.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Beta Skribon.lnk" "$INSTDIR\skribon.exe"
  WriteRegStr HKLM "Software\Beta Skribon" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Beta Skribon"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Beta Skribon"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\skribon.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  !include "${STAGE}.unfiles.nsh"
  Delete "$INSTDIR\skribon.installed"
  Delete "$SMPROGRAMS\Beta Skribon.lnk"
  Delete "$INSTDIR\uninstall.exe"
  ; Without /r: a folder that still holds someone else's file stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Beta Skribon"
SectionEnd
