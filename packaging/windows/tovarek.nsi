; The Windows installer: a per-user install (no administrator rights asked) into
; %LOCALAPPDATA%\Programs\Tovarek, a Start menu entry, and an uninstaller that Settings > Apps
; lists. scripts/package-windows runs makensis on it with:
;   VERSION  the version (cmake/version.cmake)
;   STAGE    the folder to install: tovarek.exe, README.txt, licences\ (the portable zip's files)
;   OUTFILE  the installer to write
;   ICON     optional: the .ico for the installer, the uninstaller and the shortcut
; 64-bit, as the program: Windows 10 and 11 on x86-64 run it natively.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovarek"
; The agent's start-at-login entry and the Task Manager record beside it (platform/windows/run_key.h).
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"

Name "Tovarek"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tovarek"
; A second install goes where the first one went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tovarek ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tovarek"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Tovarek installer"
VIAddVersionKey "LegalCopyright" "Tovarek maintainers"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tovarek.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Tovarek"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running agent holds its program open, so replacing or removing it would fail half-way: the
; user is asked to close it first (a silent run gives up instead).
!macro WaitUntilClosed what
  retry_${what}:
  ClearErrors
  IfFileExists "$INSTDIR\tovarek.exe" 0 closed_${what}
  FileOpen $0 "$INSTDIR\tovarek.exe" a
  IfErrors 0 opened_${what}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Tovarek is running. Close its window, then choose Retry." \
    /SD IDCANCEL IDRETRY retry_${what}
  Abort "Tovarek is running: close it and try again."
  opened_${what}:
  FileClose $0
  closed_${what}:
!macroend

Section "Tovarek"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro WaitUntilClosed "install"

  File /r "${STAGE}\*.*"
  !ifdef ICON
    File "/oname=tovarek.ico" "${ICON}"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !ifdef ICON
    CreateShortcut "$SMPROGRAMS\Tovarek.lnk" "$INSTDIR\tovarek.exe" "" "$INSTDIR\tovarek.ico" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovarek.ico"
  !else
    CreateShortcut "$SMPROGRAMS\Tovarek.lnk" "$INSTDIR\tovarek.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovarek.exe"
  !endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tovarek"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tovarek maintainers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro WaitUntilClosed "uninstall"
  ; Start at login would otherwise start a program that is gone. The phones file in
  ; %APPDATA%\Tovarek is kept: the phones stay paired if Tovarek is installed again.
  DeleteRegValue HKCU "${RUN_KEY}" "Tovarek"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "Tovarek"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\Tovarek.lnk"
  ; The files this installer put there, by name: never the whole folder, which the user chose
  ; and may share with files of their own. The folder goes last, when it is empty.
  Delete "$INSTDIR\tovarek.exe"
  Delete "$INSTDIR\tovarek.ico"
  Delete "$INSTDIR\README.txt"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
