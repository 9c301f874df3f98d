#pragma once

// The texts the program's windows show a user or tell assistive technology
// (a screen reader, a braille display), in Spanish, grouped by window; the
// product's name and version come from app_version.h. The windows, their
// tests and the manual page's check read them from here. UTF-8; no Qt, so
// any layer may use it.
namespace miravel::texts {

// The main window.
namespace main_window {
inline constexpr const char* kAddressCaption = "IP";
inline constexpr const char* kHostCaption = "HOST";
inline constexpr const char* kDecimalCaption = "IP DEC";
inline constexpr const char* kHexCaption = "IP HEX";
inline constexpr const char* kLinkCaption = "Visita esta IP navegando:";
inline constexpr const char* kFindButton = "&Buscar mi IP";
inline constexpr const char* kCalculateButton = "&Calcular Valores";
inline constexpr const char* kAboutLink = "Acerca";
inline constexpr const char* kAddressTip = "Escriba IP";
inline constexpr const char* kHostNameTip = "Nombre Servidor";
inline constexpr const char* kDecimalTip = "Valor Decimal";
inline constexpr const char* kHexTip = "Valor Hexadecimal";
inline constexpr const char* kClearTip = "Escape para Limpiar";
// The host name field until "Buscar mi IP" fills it.
inline constexpr const char* kHostNamePrompt = "Presiona Buscar mi IP";
// The address checks' boxes: their title and the three rejections.
inline constexpr const char* kRejectionTitle = "Revise";
inline constexpr const char* kTooFewParts = "La IP está mal digitada.";
inline constexpr const char* kEmptyPart = "No pusiste nada al lado del punto (.)";
inline constexpr const char* kBadValue = "Has digitado un valor incorrecto para una IP";
// The error pair's descriptions for a calculation that failed.
inline constexpr const char* kOverflow = "Desbordamiento";
inline constexpr const char* kTypeMismatch = "No coinciden los tipos";
// The text fields' menu.
inline constexpr const char* kUndo = "Deshacer";
inline constexpr const char* kRedo = "Rehacer";
inline constexpr const char* kCut = "Cortar";
inline constexpr const char* kCopy = "Copiar";
inline constexpr const char* kPaste = "Pegar";
inline constexpr const char* kDelete = "Eliminar";
inline constexpr const char* kSelectAll = "Seleccionar todo";
// Told to assistive technology when "Buscar mi IP" changed nothing.
inline constexpr const char* kNoAnswer = "Buscar mi IP: sin respuesta";
}  // namespace main_window

// The about window.
namespace about_window {
// Followed by the product's name.
inline constexpr const char* kTitlePrefix = "Acerca de ";
// Followed by the year.
inline constexpr const char* kCredit = "Hecho por Dorvane © ";
inline constexpr const char* kIconTip = "Icono";
inline constexpr const char* kMusicTip = "Música";
inline constexpr const char* kMailTip = "Email";
inline constexpr const char* kDonateTip = "Donar";
inline constexpr const char* kLicenceTip = "Creative Commons";
inline constexpr const char* kSystemTip = "Windows";
inline constexpr const char* kWebTip = "Web";
inline constexpr const char* kCopyTip = "Copiar";
inline constexpr const char* kAcceptTip = "Aceptar";
// What assistive technology reads for the controls whose look alone says
// what they are.
inline constexpr const char* kMailName = "Correo";
inline constexpr const char* kDonateName = "Donar";
inline constexpr const char* kLicenceName = "Licencia";
inline constexpr const char* kSystemInformationName = "Información del sistema";
inline constexpr const char* kWebSiteName = "Sitio web";
inline constexpr const char* kMusicName = "Música";
inline constexpr const char* kCopyName = "Copiar";
inline constexpr const char* kAcceptName = "Aceptar";
inline constexpr const char* kMemoryPanelName = "Memoria y tiempo encendido";
inline constexpr const char* kSystemReportName = "Informe del sistema";
// Told to assistive technology after the copy button.
inline constexpr const char* kCopied = "Copiado al portapapeles";
// The system's about box: the maker's line ("Dorvane® 2026") and this one.
inline constexpr const char* kRegisteredMark = "® ";
inline constexpr const char* kDesignerLine = "Diseño y programación: Dorvane";
// The mail link's subject (followed by the program's file name) and body.
inline constexpr const char* kMailSubject = "Acerca del software ";
inline constexpr const char* kMailBody =
    "Estimado Dorvane, le envío este Email para felicitarlo por tan grandioso software, y además para "
    "expresarle el siguiente comentario: ";
}  // namespace about_window

// "Buscar mi IP".
namespace lookup {
// Written into the fields when the service sent no usable answer.
inline constexpr const char* kNoServer = "Sin Servidor";
// The box for a server or network that failed.
inline constexpr const char* kOfflineText = "Servidor fuera de línea";
inline constexpr const char* kOfflineTitle = "Sin Conexión!";
// The error pair's descriptions for the temporary file: these two are
// followed by the file's place, ": " and the reason.
inline constexpr const char* kTemporaryFileNotCreated = "No se pudo crear el archivo temporal en ";
inline constexpr const char* kTemporaryFileNotWritten = "No se pudo escribir el archivo temporal ";
inline constexpr const char* kReasonSeparator = ": ";
// The reasons, by the system's error number; others take the system's text.
inline constexpr const char* kNoSuchFile = "No se encontró el archivo";
inline constexpr const char* kPermissionDenied = "Permiso denegado";
inline constexpr const char* kIsAFolder = "El nombre es una carpeta";
inline constexpr const char* kInputOutputError = "Error de entrada/salida";
inline constexpr const char* kOutOfMemory = "Memoria insuficiente";
inline constexpr const char* kReadOnlyFileSystem = "Sistema de archivos de solo lectura";
inline constexpr const char* kNoSpaceLeft = "No queda espacio en el disco";
inline constexpr const char* kQuotaExceeded = "Cuota de disco superada";
inline constexpr const char* kFileTooLarge = "Archivo demasiado grande";
inline constexpr const char* kNotAFolder = "Una parte de la ruta no es una carpeta";
inline constexpr const char* kNameTooLong = "Nombre de archivo demasiado largo";
inline constexpr const char* kBadFileNumber = "Número de archivo incorrecto";
inline constexpr const char* kTooManyOpenFiles = "Demasiados archivos abiertos";
}  // namespace lookup

// The about window's memory panel: a label before each figure, the uptime
// followed by its unit.
namespace memory_panel {
inline constexpr const char* kTotalMemory = "Memoria Fis. Total  : ";
inline constexpr const char* kFreeShare = "Porc. Memoria Libre : ";
inline constexpr const char* kAvailableMemory = "Memoria Fis. Disp.  : ";
inline constexpr const char* kUptime = "Tiempo PC Encendida : ";
inline constexpr const char* kMinutes = " Minutos";
}  // namespace memory_panel

// The about window's system report.
namespace system_report {
// The lines' labels, 22 characters each but "Botones en el Mouse :" and
// "Resolución          :", whose values bring their own blank.
namespace label {
inline constexpr const char* kComputerName = "Nombre de PC        : ";
inline constexpr const char* kUserName = "Nombre Usuario      : ";
inline constexpr const char* kUserDomain = "Usuario de Dominio  : ";
inline constexpr const char* kLocation = "Ubicación           : ";
inline constexpr const char* kLanguage = "Idioma              : ";
inline constexpr const char* kSystemDrive = "Disco del Sistema   : ";
inline constexpr const char* kRemovableDrives = "Discos Removibles   : ";
inline constexpr const char* kHardDrives = "Discos Duros        : ";
inline constexpr const char* kNetworkDrives = "Discos de Red       : ";
inline constexpr const char* kRamDrives = "Discos RAMS         : ";
inline constexpr const char* kOpticalDrives = "Cd-Roms             : ";
inline constexpr const char* kMouseButtons = "Botones en el Mouse :";
inline constexpr const char* kSoundCard = "Tarjeta de Sonido   : ";
inline constexpr const char* kResolution = "Resolución          :";
inline constexpr const char* kScreenColours = "Colores en pantalla : ";
inline constexpr const char* kPlatform = "Plataforma          : ";
inline constexpr const char* kOperatingSystem = "Sistema Operativo   : ";
inline constexpr const char* kSystemVersion = "Versión de Windows  : ";
inline constexpr const char* kBuild = "Compilación         : ";
inline constexpr const char* kDirectXVersion = "Versión DirectX     : ";
inline constexpr const char* kMotherboard = "Placa Base          : ";
inline constexpr const char* kProcessor = "Procesador          : ";
inline constexpr const char* kProcessorArchitecture = "Arq. del procesador : ";
inline constexpr const char* kProcessorIdentifier = "Id. del procesador  : ";
inline constexpr const char* kProcessorLevel = "Nivel de Procesador : ";
inline constexpr const char* kProcessorRevision = "Rev. del Procesador : ";
inline constexpr const char* kProcessorCount = "Num. de Procesadores: ";
inline constexpr const char* kMainsPower = "Estado Energía (AC) : ";
inline constexpr const char* kBattery = "Estado Batería      : ";
inline constexpr const char* kRootFolder = "Carpeta Raíz        : ";
inline constexpr const char* kSystemFolder = "Carpeta de Windows  : ";
inline constexpr const char* kProgramsFolder = "Arch. de Programas  : ";
inline constexpr const char* kProfileFolder = "Carpeta del Perfil  : ";
inline constexpr const char* kTempFolder = "Carpeta Temporal    : ";
inline constexpr const char* kTmpFolder = "Carpeta TMP         : ";
inline constexpr const char* kDefaultPaths = "Rutas por Defecto   : ";
}  // namespace label
// The power states' words, and whether there is a sound card.
namespace word {
inline constexpr const char* kDisconnected = "Desconectado";
inline constexpr const char* kConnected = "Conectado";
inline constexpr const char* kUnknown = "Desconocido";
inline constexpr const char* kHigh = "Alta";
inline constexpr const char* kLow = "Baja";
inline constexpr const char* kCritical = "Crítica";
inline constexpr const char* kCharging = "Cargando";
inline constexpr const char* kNoBattery = "No posee Batería";
inline constexpr const char* kYes = "Si";
inline constexpr const char* kNo = "No";
}  // namespace word
}  // namespace system_report

// Message boxes.
namespace message_box {
// The error pair: "Descripción: <description>" titled "Error # <number>".
inline constexpr const char* kErrorDescription = "Descripción: ";
inline constexpr const char* kErrorTitle = "Error # ";
}  // namespace message_box

// What assistive technology is told about results: caption and value, as in
// "IP DEC: 3232235777. IP HEX: C0A80101".
namespace announcement {
inline constexpr const char* kResultSeparator = ": ";
inline constexpr const char* kResultsSeparator = ". ";
}  // namespace announcement

// The command line.
namespace command_line {
inline constexpr const char* kUsage =
    "Uso: miravel                 abre la ventana\n"
    "     miravel --calc DIRECCIÓN convierte una IP (por ejemplo 192.168.1.1) a decimal,\n"
    "                              hexadecimal y enlace, sin ventana\n"
    "Códigos de salida de --calc: 0 convertida, 2 rechazada, 3 error.\n";
inline constexpr const char* kNoDisplay =
    "miravel: no hay pantalla (DISPLAY o WAYLAND_DISPLAY) para abrir la ventana.\n";
inline constexpr const char* kUnknownArgument = "miravel: argumento desconocido.\n";
inline constexpr const char* kCalcWithoutAddress =
    "No se indicó ninguna IP; la búsqueda de la IP pública solo está en la ventana.\n";
inline constexpr const char* kCalcNeedsOneAddress = "miravel: --calc necesita exactamente una dirección.\n";
}  // namespace command_line

}  // namespace miravel::texts
