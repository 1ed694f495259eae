; The Windows installer: the three programs (the loader's window, the station's window
; and qvx-flash, which the station runs from its own folder), a Start-menu folder, and an
; uninstaller that removes everything the installer wrote. Built by
; cmake/win32_installer.cmake, which defines BUILD_DIR, ICON, VERSION (as the programs
; show it), VERSION_QUAD (its four numbers) and OUTFILE.
Unicode true
!include "WinMessages.nsh"
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Velkar Bootloader"
!define STATION "Velkar Station"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelkarBootloader"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Velkar Corporation"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) Velkar Corporation. All rights reserved."

; $0: a list of folders separated by ";". Takes every entry equal to $1 (the case
; does not count, as in the system's paths) out of it.
!macro PATH_WITHOUT un
Function ${un}PathWithout
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    StrCpy $2 $0
    StrCpy $4 ""
    next_entry:
        StrCmp $2 "" done
        StrCpy $6 0
        find_separator:
            StrCpy $5 $2 1 $6
            StrCmp $5 "" found
            StrCmp $5 ";" found
            IntOp $6 $6 + 1
            Goto find_separator
        found:
        StrCpy $3 $2 $6
        IntOp $6 $6 + 1
        StrCpy $2 $2 "" $6
        StrCmp $3 $1 next_entry
        StrCpy $4 "$4;$3"
        Goto next_entry
    done:
    StrCpy $0 $4 "" 1
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
FunctionEnd
!macroend
!insertmacro PATH_WITHOUT ""
!insertmacro PATH_WITHOUT "un."

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${BUILD_DIR}/qvx-bootloader.exe"
    File "${BUILD_DIR}/qvx-flash.exe"
    File "${BUILD_DIR}/qvx-station.exe"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\qvx-bootloader.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${STATION}.lnk" "$INSTDIR\qvx-station.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
    ; qvx-flash by name: a command prompt that has it, and the folder on the system's PATH
    ; unless the PATH is too long to be rewritten whole.
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\qvx-flash Command Prompt.lnk" "$SYSDIR\cmd.exe" \
        '/k "set "PATH=$INSTDIR;%PATH%" && qvx-flash --help"'
    ; A PATH longer than the installer's strings reads as an error, never to be written.
    ClearErrors
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    IfErrors path_too_long
    StrLen $2 "$0;$INSTDIR"
    IntCmp $2 ${NSIS_MAX_STRLEN} path_too_long 0 path_too_long
    StrCpy $1 "$INSTDIR"
    Call PathWithout
    StrCmp $0 "" 0 +2
        StrCpy $0 "$INSTDIR"
    StrCmp $0 "$INSTDIR" +2 0
        StrCpy $0 "$0;$INSTDIR"
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    Goto path_done
    path_too_long:
        DetailPrint "The PATH is too long to add $INSTDIR: use the qvx-flash Command Prompt."
    path_done:

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velkar Corporation"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qvx-bootloader.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\${STATION}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\qvx-flash Command Prompt.lnk"
    ClearErrors
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    IfErrors path_kept
    StrLen $2 $0
    IntCmp $2 ${NSIS_MAX_STRLEN} path_kept 0 path_kept
    StrCpy $1 "$INSTDIR"
    Call un.PathWithout
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    path_kept:
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$INSTDIR\qvx-bootloader.exe"
    Delete "$INSTDIR\qvx-flash.exe"
    Delete "$INSTDIR\qvx-station.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
