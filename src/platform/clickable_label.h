#pragma once

#include <QLabel>

// A label that raises Click: the left button pressed and released over it,
// or, once Tab has brought the focus to it, Enter or Space. The mouse never
// gives it the focus, so a click leaves the focus where it was. Assistive
// technology sees a link, named by its accessible name or else its text, that
// can be pressed.
namespace miravel::platform {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

    // Raises Click, as a click does.
    void click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
};

}  // namespace miravel::platform
