/*
 * Gives a widget the name, geometry, font, colours and tooltip of its design row, and links a
 * window's controls into one Tab chain. applyDesign converts the row's twips box to a rectangle.
 * It builds a font only for the two faces it knows and writes the colours into the palette roles
 * that fit the widget's kind. chainTabOrder walks the controls in table order, skipping those Tab
 * cannot reach.
 */
#include "platform/control_design.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "platform/fonts.h"
#include "platform/window_services.h"

namespace miravel::platform {
namespace {

QColor colourOf(const ColourDesign& design) {
    // The system colour is read from the application palette at the time of the call.
    if (design.source == ColourDesign::Source::SystemWindow) return QApplication::palette().color(QPalette::Base);
    return {design.red, design.green, design.blue};
}

bool entersText(const QWidget* control) {
    // Line edits and scroll areas, such as text edits and lists, take their back colour as the
    // entry colour.
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractScrollArea*>(control);
}

}  // namespace

const char* faceFamily(Face face) {
    switch (face) {
    case Face::CourierNew: return kFixedFontFamily;
    case Face::MsSansSerif: return kDialogFontFamily;
    case Face::Webdings: return "Webdings";
    case Face::Wingdings: return "Wingdings";
    case Face::WindowDefault: break;
    }
    // WindowDefault has no family of its own, so its family is the empty string.
    return "";
}

void applyDesign(QWidget* control, std::string_view name, const TwipsBox& box, const FontDesign& font,
                 const ColourDesign& textColour, const ColourDesign& back, std::string_view tooltip) {
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(twipsRect(box.left, box.top, box.width, box.height));
    // Only these two faces change the font; the rest keep the window's font, and the symbol faces
    // are left to the controls that draw them.
    if (font.face == Face::CourierNew) {
        QFont fixed = courierNewFont(font.points, font.bold);
        // courierNewFont takes no underline, so it is set afterwards.
        fixed.setUnderline(font.underline);
        control->setFont(fixed);
    } else if (font.face == Face::MsSansSerif) {
        control->setFont(msSansSerifFont(font.points, font.bold, font.underline));
    }
    QPalette palette = control->palette();
    if (textColour.source != ColourDesign::Source::Style) {
        // One text colour goes into all three roles, so labels, fields and buttons all show it.
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, colourOf(textColour));
        }
    }
    if (back.source != ColourDesign::Source::Style) {
        if (entersText(control)) {
            palette.setColor(QPalette::Base, colourOf(back));
        } else if (qobject_cast<QAbstractButton*>(control)) {
            palette.setColor(QPalette::Button, colourOf(back));
        } else {
            palette.setColor(QPalette::Window, colourOf(back));
            // Without autofill, a plain widget does not paint its Window colour.
            control->setAutoFillBackground(true);
        }
    }
    control->setPalette(palette);
    control->setToolTip(QString::fromUtf8(tooltip));
}

std::vector<QWidget*> chainTabOrder(std::span<QWidget* const> controlsInTableOrder) {
    std::vector<QWidget*> reached;
    for (QWidget* control : controlsInTableOrder) {
        if (!control || !(control->focusPolicy() & Qt::TabFocus)) continue;
        // Each control follows the last one reached: for A (null), B, C (no Tab focus), D, the
        // chain is B then D, and {B, D} is returned.
        if (!reached.empty()) QWidget::setTabOrder(reached.back(), control);
        reached.push_back(control);
    }
    return reached;
}

}  // namespace miravel::platform
