#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "calculator/main_window_model.h"

class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace miravel::platform {
class ClickableLabel;
class MessageBoxes;
class ShellOpener;
}  // namespace miravel::platform

namespace miravel::calculator {

inline constexpr const char* kLinkPagePath = "ip/Enlace.php?Visita=";

// The main window: the address field, the find and calculate commands, the
// three results, the hexadecimal-dotted link and the way to the about window.
// The window's state and the logic its commands apply live in its model
// (main_window_model.h), which the window shows after every change.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The window shows its boxes with `boxes` and opens its link with `shell`.
    MainWindow(platform::MessageBoxes& boxes, platform::ShellOpener& shell, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Every control carries its designed name (txtIp, cmdBuscar, lblLink,
    // ...) as its object name.
    QLineEdit* addressField() const { return addressField_; }
    QLineEdit* hostNameField() const { return hostNameField_; }

    const MainWindowState& state() const { return model_.state(); }
    // The boxes the window and the commands it runs show.
    platform::MessageBoxes& messageBoxes() const { return boxes_; }
    // A command writes the address (its Change rules run) or the host name.
    void writeAddress(const std::string& text);
    void writeHostName(const std::string& text);

    // The find command, provided by the public address lookup. Until one is
    // set, "Buscar mi IP" does nothing.
    using FindCommand = std::function<void()>;
    void setFindCommand(FindCommand command) { findCommand_ = std::move(command); }

    // While a command runs, "Buscar mi IP", "Calcular Valores" and Enter
    // start nothing, keys typed into the window are refused, and the pointer
    // shows that the program works in the background (the busy pointer, an
    // hourglass, while it downloads).
    void setCommandRunning(bool running);
    bool commandRunning() const { return commandRunning_; }
    void setBusyPointer(bool busy);

    // What "Acerca" opens: the about window, shown modally over this window.
    // Until one is set, a click on "Acerca" does nothing.
    using AboutCommand = std::function<void()>;
    void setAboutCommand(AboutCommand command) { aboutCommand_ = std::move(command); }

public slots:
    // "Calcular Valores" (and Enter): checks the address and shows its values.
    void calculate();
    // "Buscar mi IP": runs the find command.
    void findMyAddress();
    // The hexadecimal-dotted link: opens the address page in the browser.
    void openLink();
    // "Acerca": runs the about command.
    void openAbout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // Centred on the screen, and again once a window manager has framed it.
    void placeOnScreen();
    // Escape: clears the address, the results and the link.
    void clearAll();
    bool handleKeyPress(QObject* watched, const QKeyEvent& key);
    bool typeCommittedText(const QInputMethodEvent& event);
    void showFieldMenu(QLineEdit* field, const QPoint& position);
    void setLinkCaption(const QString& caption);
    // A field that takes the focus shows its whole text selected.
    static void selectWholeText(QLineEdit* field);
    // Shows the model's state in the controls.
    void render();
    void onAddressEdited();
    void onFieldEdited(QLineEdit* field);
    // Announces what "Buscar mi IP" found, or that it found nothing.
    void announceLookup();

    QLineEdit* addressField_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QLineEdit* hostNameField_ = nullptr;
    QLineEdit* decimalField_ = nullptr;
    QLineEdit* hexField_ = nullptr;
    QLabel* linkCaption_ = nullptr;
    platform::ClickableLabel* linkLabel_ = nullptr;
    QPushButton* calculateButton_ = nullptr;
    platform::ClickableLabel* aboutLink_ = nullptr;

    platform::MessageBoxes& boxes_;
    platform::ShellOpener& shell_;
    MainWindowModel model_;
    bool rendering_ = false;
    bool commandRunning_ = false;
    // What the fields held when "Buscar mi IP" started, to tell what it found.
    QString ipBeforeLookup_;
    QString hostNameBeforeLookup_;
    bool lookupRunning_ = false;
    FindCommand findCommand_;
    AboutCommand aboutCommand_;
    bool activatedOnce_ = false;
};

}  // namespace miravel::calculator
