/*
 * Builds the base record from the Linux sources. Locale names, display values and the given sound
 * device count are then written over it.
 */
#include "platform/system_facts_reader.h"

#include "platform/display_facts.h"
#include "platform/linux_system_facts.h"
#include "platform/locale_info.h"

namespace miravel::platform {

SystemFacts readSystemFacts(int soundDevices) {
    LinuxFactSources sources;
    sources.environment = currentEnvironment();
    sources.host = currentHostIdentity();
    SystemFacts facts = linuxSystemFacts(sources);
    facts.countryName = nativeCountryName();
    facts.languageName = nativeLanguageName();
    const DisplayFacts display = displayFacts();
    // The mouse button count read for "/" comes first. The display's count is used only when that
    // read yields nothing.
    facts.mouseButtons = mouseButtonCount("/").value_or(display.mouseButtons);
    facts.screenWidth = display.screenWidth;
    facts.screenHeight = display.screenHeight;
    facts.bitsPerPixel = display.bitsPerPixel;
    facts.colourPlanes = display.colourPlanes;
    facts.soundDevices = soundDevices;
    return facts;
}

}  // namespace miravel::platform
