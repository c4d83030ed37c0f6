; Trondel's Windows installer (makensis, from scripts/instalador-windows.sh):
;   makensis -DVERSAO=0.1 -DORIGEM=<folder laid out by the script> -DSAIDA=<setup.exe> trondel.nsi
; Installs into Program Files for every user, with a Start-menu entry and an uninstaller listed among
; the installed programs. /S installs silently. The settings (connection.conf, sistema_vek.ini) and the
; query log are never written by the installer: an upgrade keeps them, and so does the uninstaller
; unless the user asks to remove them.
; A 64-bit installer, like the programs: it runs where they can.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!ifndef VERSAO | ORIGEM | SAIDA
  !error "Give -DVERSAO, -DORIGEM and -DSAIDA"
!endif

!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trondel"

Name "Trondel ${VERSAO}"
OutFile "${SAIDA}"
InstallDir "$PROGRAMFILES64\Trondel"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKLM "${CHAVE_DESINSTALAR}" "InstallLocation"
BrandingText "Trondel ${VERSAO}"
VIProductVersion "${VERSAO}.0.0"
VIAddVersionKey /LANG=1046 "ProductName" "Trondel"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do Trondel"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSAO}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSAO}"
VIAddVersionKey /LANG=1046 "CompanyName" "Trondel"
VIAddVersionKey /LANG=1046 "LegalCopyright" "Trondel"

!define MUI_ICON "${ORIGEM}\trondel.ico"
!define MUI_UNICON "${ORIGEM}\trondel.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\trondel.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Trondel"
  SetOutPath "$INSTDIR"
  File "${ORIGEM}\trondel.exe"
  File "${ORIGEM}\trondel-cli.exe"
  File "${ORIGEM}\Qt6Core.dll"
  File "${ORIGEM}\Qt6Gui.dll"
  File "${ORIGEM}\Qt6Widgets.dll"
  File "${ORIGEM}\qt.conf"
  File "${ORIGEM}\trondel.ico"
  File "${ORIGEM}\connection.conf.exemplo"
  File "${ORIGEM}\LEIA-ME.txt"
  SetOutPath "$INSTDIR\platforms"
  File "${ORIGEM}\platforms\qwindows.dll"
  SetOutPath "$INSTDIR\styles"
  File "${ORIGEM}\styles\qwindowsvistastyle.dll"
  SetOutPath "$INSTDIR\translations"
  File "${ORIGEM}\translations\qtbase_pt_BR.qm"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\desinstalar.exe"
  CreateShortcut "$SMPROGRAMS\Trondel.lnk" "$INSTDIR\trondel.exe" "" "$INSTDIR\trondel.ico" 0

  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayName" "Trondel"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayVersion" "${VERSAO}"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "Publisher" "Trondel"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\trondel.ico"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKLM "${CHAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKLM "${CHAVE_DESINSTALAR}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; What the installer put there, by name: files the user added to the folder stay.
  Delete "$INSTDIR\trondel.exe"
  Delete "$INSTDIR\trondel-cli.exe"
  Delete "$INSTDIR\Qt6Core.dll"
  Delete "$INSTDIR\Qt6Gui.dll"
  Delete "$INSTDIR\Qt6Widgets.dll"
  Delete "$INSTDIR\qt.conf"
  Delete "$INSTDIR\trondel.ico"
  Delete "$INSTDIR\connection.conf.exemplo"
  Delete "$INSTDIR\LEIA-ME.txt"
  Delete "$INSTDIR\platforms\qwindows.dll"
  Delete "$INSTDIR\styles\qwindowsvistastyle.dll"
  Delete "$INSTDIR\translations\qtbase_pt_BR.qm"
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\translations"
  Delete "$SMPROGRAMS\Trondel.lnk"
  DeleteRegKey HKLM "${CHAVE_DESINSTALAR}"

  ; The settings and the query log only when asked; a silent uninstall keeps them.
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Remover também as configurações (connection.conf, sistema_vek.ini) e o registro de consultas à SEFAZ deste usuário e da pasta do programa?" \
    /SD IDNO IDNO fim
  Delete "$INSTDIR\connection.conf"
  Delete "$INSTDIR\sistema_vek.ini"
  Delete "$INSTDIR\consultas_sefaz.log"
  SetShellVarContext current
  Delete "$APPDATA\Trondel\connection.conf"
  Delete "$APPDATA\Trondel\sistema_vek.ini"
  Delete "$APPDATA\Trondel\consultas_sefaz.log"
  RMDir "$APPDATA\Trondel"
  SetShellVarContext all
fim:
  Delete "$INSTDIR\desinstalar.exe"
  RMDir "$INSTDIR"
SectionEnd
