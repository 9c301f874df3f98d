#pragma once

// The toolkit's own texts (the message box's button, the text fields' menus
// of standard dialogs) in Spanish, as the rest of the program: Qt's Spanish
// translation from the system (Debian's qt6-translations-l10n) is loaded
// whatever the user's language. Without it those texts stay English.
namespace miravel::platform {

// Loads the translation into the running application; returns whether it was
// found. Call once, after the application object exists.
bool loadSpanishToolkitTexts();

}  // namespace miravel::platform
