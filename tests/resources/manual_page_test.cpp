#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "resources/texts.h"

namespace miravel::texts {
namespace {

std::string manualPage() {
    std::ifstream file(MIRAVEL_MANUAL_PAGE);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A button's caption as the manual writes it: without its access key's mark.
std::string withoutAccessKey(std::string caption) {
    std::erase(caption, '&');
    return caption;
}

// The manual page names the main window's controls by the texts the window
// shows, each set in bold: a caption changed in the table and not in the
// manual (or the other way round) fails here.
TEST(ManualPage, NamesTheMainWindowsControlsAsTheWindowShowsThem) {
    const std::string page = manualPage();
    ASSERT_FALSE(page.empty()) << MIRAVEL_MANUAL_PAGE;
    const std::string bold[] = {
        std::string(".B ") + main_window::kAddressCaption + "\n",
        std::string(".B ") + main_window::kDecimalCaption + "\n",
        std::string(".B ") + main_window::kHexCaption + "\n",
        ".B " + withoutAccessKey(main_window::kFindButton) + "\n",
        ".BR \"" + withoutAccessKey(main_window::kCalculateButton) + "\" ",
        std::string(".B ") + main_window::kAboutLink + "\n",
    };
    for (const std::string& line : bold) EXPECT_NE(page.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace miravel::texts
