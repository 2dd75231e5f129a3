; The korvane installer: makensis -DVERSION=<0.9.3+15> -DVERSION_QUAD=<0.9.3.15>
;   -DSOURCE=<portable folder> -DICON=<korvane.ico> -DOUTFILE=<korvane-setup-....exe> korvane.nsi
; Installs for the current user (no administrator needed) or for every user of the PC,
; chosen on its first page or with /CurrentUser or /AllUsers; /S runs it silently.
; The uninstaller keeps the user's data unless its "Remove my data" option (/REMOVEDATA
; when silent) is chosen.
; A 64-bit installer for the 64-bit program: it runs where a 32-bit one may not (Wine
; without its 32-bit half) and sees the 64-bit registry and Program Files as they are.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "korvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\korvane"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "korvane"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvane.exe"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Arabic"
!insertmacro MUI_LANGUAGE "English"

LangString RemoveDataName ${LANG_ARABIC} "احذف بياناتي (قاعدة البيانات والإعدادات)"
LangString RemoveDataName ${LANG_ENGLISH} "Remove my data (the database and settings)"
LangString RemoveDataText ${LANG_ARABIC} "تبقى بيانات النادي على هذا الجهاز ما لم تختر حذفها."
LangString RemoveDataText ${LANG_ENGLISH} "The gym's data stays on this PC unless you choose to remove it."

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Section "korvane" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; Files of an earlier version that this one no longer has do not stay behind.
  RMDir /r "$INSTDIR\data"
  File /r "${SOURCE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\korvane.lnk" "$INSTDIR\korvane.exe"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.korvane" UnSecProgram
  SectionIn RO
  Delete "$SMPROGRAMS\korvane.lnk"
  RMDir /r "$INSTDIR\data"
  ; Only what the installer put there: a folder the user chose may hold other files.
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

; The data of the user who uninstalls: the settings folder and the database file. Member
; photos stay in the Documents folder, among files that may be the user's own.
Section /o "un.$(RemoveDataName)" UnSecData
  SetShellVarContext current
  RMDir /r "$APPDATA\korvane"
  Delete "$DOCUMENTS\plovest.sqlite"
  Delete "$DOCUMENTS\plovest.sqlite-journal"
  Delete "$DOCUMENTS\plovest.sqlite-wal"
  Delete "$DOCUMENTS\plovest.sqlite-shm"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecData} $(RemoveDataText)
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ; Silently, the data goes only when asked with /REMOVEDATA.
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/REMOVEDATA" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecData} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
