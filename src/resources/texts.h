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
// The title of the address checks' boxes.
inline constexpr const char* kRejectionTitle = "Revise";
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
inline constexpr const char* kCalcNeedsOneAddress = "miravel: --calc necesita exactamente una dirección.\n";
}  // namespace command_line

}  // namespace miravel::texts
