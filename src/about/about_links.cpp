/*
 * Builds the mail link: the contact address, then a subject that ends in the program's base name,
 * then the body text.
 */
#include "about/about_links.h"

#include "resources/texts.h"

namespace miravel::about {

std::string mailLink(std::string_view programFileBaseName) {
    std::string link = "mailto:";
    link += kMakerContactAddress;
    link += "?Subject=";
    link += texts::about_window::kMailSubject;
    link += programFileBaseName;
    link += "&body=";
    link += texts::about_window::kMailBody;
    return link;
}

}  // namespace miravel::about
