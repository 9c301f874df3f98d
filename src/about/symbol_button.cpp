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

void SymbolButton::paintEvent(QPaintEvent* event) {
    if (symbolFontInstalled_) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = icons_.value(text());
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace miravel::about
