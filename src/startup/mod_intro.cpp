/*
 * Turns the two state words into platform::setTopMost calls; any other word leaves the window as
 * it was.
 */
#include "startup/mod_intro.h"

#include "platform/window_services.h"

namespace miravel::startup {

void SetTopMost(std::string_view state, QWidget* window) {
    if (state == kTopMostEnabled) platform::setTopMost(window, true);
    if (state == kTopMostDisabled) platform::setTopMost(window, false);
}

}  // namespace miravel::startup
