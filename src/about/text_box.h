#pragma once

#include <QPlainTextEdit>

// A read-only, multi-line text box that keeps its text exactly as set, line
// breaks (CR LF) included, and shows it line by line.
namespace miravel::about {

class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent);

    void setText(const QString& text);
    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace miravel::about
