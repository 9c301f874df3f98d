#include "about/about_links.h"

namespace miravel::about {

std::string mailLink(std::string_view programFileBaseName) {
    std::string link = "mailto:";
    link += kMakerContactAddress;
    link += "?Subject=Acerca del software ";
    link += programFileBaseName;
    link += "&";
    link +=
        "body=Estimado Dorvane, le envío este Email para felicitarlo por tan grandioso software, y además para "
        "expresarle el siguiente comentario: ";
    return link;
}

}  // namespace miravel::about
