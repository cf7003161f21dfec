; Installer of the Windows client (Inno Setup 6). Built from the folder that `cmake --install` and
; windeployqt filled (see the README, "Windows"):
;   iscc /DStageDir=C:\src\orvane\stage /DInstallationFile=C:\restaurante\installation.ini packaging\windows\orvane.iss
; InstallationFile is the restaurant's installation settings; without it the example (loopback
; services only) is installed. An installation.ini already on the machine is never overwritten nor
; removed, so reinstalling or upgrading keeps the restaurant's settings.

#define AppName "Orvane"
#define AppVersion "0.1.0"
#ifndef StageDir
  #define StageDir "..\..\stage"
#endif
#ifndef InstallationFile
  #define InstallationFile "..\installation.example.ini"
#endif

[Setup]
AppId={{6F1D2C3A-8E47-4B5B-9C1E-0A7D3B2F9E41}
AppName={#AppName}
AppVersion={#AppVersion}
AppPublisher=Orvane
DefaultDirName={autopf}\{#AppName}
DefaultGroupName={#AppName}
DisableProgramGroupPage=yes
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
PrivilegesRequired=admin
OutputBaseFilename=orvane-{#AppVersion}-setup
OutputDir=output
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
UninstallDisplayIcon={app}\orvane.exe

[Languages]
Name: "es"; MessagesFile: "compiler:Languages\Spanish.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"

[Files]
; The application, the Qt libraries and plugins windeployqt placed beside it, and the other DLLs
; (QCoro, QtKeychain, libqrencode) the vcpkg install step copied.
Source: "{#StageDir}\bin\*"; DestDir: "{app}"; Excludes: "installation.ini,vc_redist*.exe"; Flags: ignoreversion recursesubdirs createallsubdirs
; Read from beside orvane.exe at start-up.
Source: "{#InstallationFile}"; DestDir: "{app}"; DestName: "installation.ini"; Flags: onlyifdoesntexist uninsneveruninstall
; The Visual C++ runtime, when windeployqt provided its installer.
Source: "{#StageDir}\bin\vc_redist.x64.exe"; DestDir: "{tmp}"; Flags: deleteafterinstall skipifsourcedoesntexist

[Icons]
Name: "{group}\{#AppName}"; Filename: "{app}\orvane.exe"
Name: "{autodesktop}\{#AppName}"; Filename: "{app}\orvane.exe"; Tasks: desktopicon

[Run]
Filename: "{tmp}\vc_redist.x64.exe"; Parameters: "/install /quiet /norestart"; StatusMsg: "Instalando el entorno de Visual C++..."; Flags: skipifdoesntexist waituntilterminated
Filename: "{app}\orvane.exe"; Description: "{cm:LaunchProgram,{#AppName}}"; Flags: nowait postinstall skipifsilent
