#pragma once

// What assistive technology (a screen reader, a braille display) reads for
// the controls whose look says it without words, and what it is told when
// something happens without the focus moving: one table, shared by the
// windows and their tests.
namespace miravel::platform::accessible_texts {

// The about window's link pictures, named by what they do.
inline constexpr const char* kMail = "Correo";
inline constexpr const char* kDonate = "Donar";
inline constexpr const char* kLicence = "Licencia";
inline constexpr const char* kSystemInformation = "Información del sistema";
inline constexpr const char* kWebSite = "Sitio web";

// The about window's symbol buttons and text boxes.
inline constexpr const char* kMusic = "Música";
inline constexpr const char* kCopy = "Copiar";
inline constexpr const char* kAccept = "Aceptar";
inline constexpr const char* kMemoryPanel = "Memoria y tiempo encendido";
inline constexpr const char* kSystemReport = "Informe del sistema";

// Told after the fact.
inline constexpr const char* kCopied = "Copiado al portapapeles";
inline constexpr const char* kNoAnswer = "Buscar mi IP: sin respuesta";
// Caption and value of a result, as in "IP DEC: 3232235777".
inline constexpr const char* kResultSeparator = ": ";
inline constexpr const char* kResultsSeparator = ". ";

}  // namespace miravel::platform::accessible_texts
