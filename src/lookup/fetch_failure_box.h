#pragma once

#include "lookup/page_fetch.h"
#include "platform/message_box.h"

namespace miravel::lookup {

// Tells the user why a page could not be fetched, in a box: "Servidor fuera
// de línea" when the server or the network failed; the error pair, numbered
// with the system's error number and naming its reason, when the temporary
// file could not be created, written or read. `closed` runs once the box is
// closed.
void showFetchFailure(platform::MessageBoxes& boxes, const FetchFailure& failure, platform::AfterBox closed);

}  // namespace miravel::lookup
