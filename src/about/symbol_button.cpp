#include "about/symbol_button.h"

#include <QFontDatabase>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "platform/fonts.h"

namespace miravel::about {

SymbolButton::SymbolButton(const QString& caption, const QString& symbolFamily, double points, QWidget* parent)
    : QPushButton(caption, parent),
      symbolFontInstalled_(QFontDatabase::families().contains(symbolFamily, Qt::CaseInsensitive)) {
    if (symbolFontInstalled_) {
        QFont font(symbolFamily);
        font.setPixelSize(platform::pointsToPixels(points));
        setFont(font);
    }
}

void SymbolButton::setSymbolIcon(const QString& caption, const QIcon& icon) {
    icons_.insert(caption, icon);
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // A checked button tells assistive technology its state; on the screen
    // the caption alone shows it, so the button never looks pressed in.
    option.state &= ~QStyle::State_On;
    if (!symbolFontInstalled_) {
        option.text.clear();
        option.icon = icons_.value(text());
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace miravel::about
