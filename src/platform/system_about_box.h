#pragma once

#include <string>

#include <QIcon>

class QWidget;

// The system's about box: a box with a title, a text of two lines and an
// icon, shown over its owner, which takes no input until it is closed. The
// about window is handed the box it shows; tests hand it a recorder.
namespace miravel::platform {

class SystemAboutBox {
public:
    virtual ~SystemAboutBox() = default;
    // Shows the box and returns at once. Texts are UTF-8; the two lines are
    // joined by CR LF.
    virtual void show(QWidget* owner, const std::string& title, const std::string& text, const QIcon& icon) = 0;
};

// Qt's message box with the icon in its corner.
class QtSystemAboutBox final : public SystemAboutBox {
public:
    void show(QWidget* owner, const std::string& title, const std::string& text, const QIcon& icon) override;
};

}  // namespace miravel::platform
