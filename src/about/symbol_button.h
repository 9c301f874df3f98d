#pragma once

#include <QHash>
#include <QIcon>
#include <QPushButton>

// A push button whose caption is a character of a symbol font. Where that
// font is installed the caption is drawn in it; elsewhere the button shows
// the icon given for the caption, while text() still holds the caption. A
// checkable one is drawn alike checked or not: its caption shows the state.
namespace miravel::about {

class SymbolButton : public QPushButton {
    Q_OBJECT
public:
    SymbolButton(const QString& caption, const QString& symbolFamily, double points, QWidget* parent);

    void setSymbolIcon(const QString& caption, const QIcon& icon);
    bool drawsSymbolFont() const { return symbolFontInstalled_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool symbolFontInstalled_;
    QHash<QString, QIcon> icons_;
};

}  // namespace miravel::about
