#pragma once

#include "platform/system_facts.h"

namespace miravel::platform {

// Every fact of this computer's system report, read now: Linux's own
// (linuxSystemFacts under "/"), the locale's names, the primary screen, the
// mouse's buttons (the kernel's input devices, else Qt's pointing device),
// and the sound devices the caller counted.
SystemFacts readSystemFacts(int soundDevices);

}  // namespace miravel::platform
