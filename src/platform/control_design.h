#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <QWidget>

// A window's controls as designed: one row per control, positions and sizes
// in twips, fonts in points at 96 dots per inch, colours as red, green and
// blue. Each window keeps its rows in one table and makes the widget of each
// row's kind itself; applyDesign gives the widget everything else of its row.
namespace miravel::platform {

struct TwipsBox {
    double left = 0, top = 0, width = 0, height = 0;
};

enum class Face : std::uint8_t {
    WindowDefault,  // the window's own font
    CourierNew,
    MsSansSerif,
    // Symbol faces: drawn by the controls that know what stands in for them
    // where they are missing.
    Webdings,
    Wingdings,
};

// The family name a face is designed in.
const char* faceFamily(Face face);

struct FontDesign {
    Face face = Face::WindowDefault;
    double points = 0;
    bool bold = false;
    bool underline = false;
};

// A colour of the design: the style's own when unset, an RGB value, or the
// system's window colour (the background of text entry).
struct ColourDesign {
    enum class Source : std::uint8_t { Style, Rgb, SystemWindow };
    Source source = Source::Style;
    std::uint8_t red = 0, green = 0, blue = 0;
};
inline constexpr ColourDesign rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {ColourDesign::Source::Rgb, red, green, blue};
}
inline constexpr ColourDesign kSystemWindowColour{ColourDesign::Source::SystemWindow};

template <typename Kind>
struct ControlDesign {
    std::string_view name{};
    Kind kind{};
    std::string_view inside{};  // the frame it lies in; empty for the window itself
    TwipsBox box{};
    FontDesign font{};
    ColourDesign text{};
    ColourDesign back{};
    std::string_view caption{};
    std::string_view picture{};
    std::string_view tooltip{};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
};

// Object name, geometry, font, colours and tooltip of one row. The back
// colour fills a widget's background; for text fields it is the entry colour.
void applyDesign(QWidget* control, std::string_view name, const TwipsBox& box, const FontDesign& font,
                 const ColourDesign& text, const ColourDesign& back, std::string_view tooltip);

// Tab moves through a window's controls in the order of its table; controls
// that take no focus from Tab, and rows that built no control (null), are
// passed over. Returns the controls Tab reaches.
std::vector<QWidget*> chainTabOrder(std::span<QWidget* const> controlsInTableOrder);

// The index of the row named `name`. Asked for in a constant expression, a
// name missing from the table fails to compile.
template <typename Kind, std::size_t Rows>
constexpr std::size_t rowNamed(const ControlDesign<Kind> (&table)[Rows], std::string_view name) {
    for (std::size_t row = 0; row < Rows; ++row) {
        if (table[row].name == name) return row;
    }
    throw std::invalid_argument("no control of this name in the table");
}

template <typename Kind>
void applyDesign(QWidget* control, const ControlDesign<Kind>& row) {
    applyDesign(control, row.name, row.box, row.font, row.text, row.back, row.tooltip);
}

// The control built for a row, as the kind of widget its row makes.
template <typename Control>
Control* as(QWidget* control) {
    auto* typed = qobject_cast<Control*>(control);
    Q_ASSERT(typed);
    return typed;
}

}  // namespace miravel::platform
