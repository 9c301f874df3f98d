#include "about/text_box.h"

namespace miravel::about {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    // Long lines wrap at the box's edge, at a blank where there is one.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
}

void TextBox::setText(const QString& text) {
    text_ = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A last line break opens no empty line in the box.
    if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    setPlainText(shown);
}

}  // namespace miravel::about
