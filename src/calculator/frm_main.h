#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "calculator/main_window_model.h"

class QFrame;
class QInputMethodEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace miravel::platform {
class ClickableLabel;
}

namespace miravel::calculator {

inline constexpr const char* kRejectionTitle = "Revise";
inline constexpr const char* kLinkPagePath = "ip/Enlace.php?Visita=";

// The main window: the address field, the find and calculate commands, the
// three results, the hexadecimal-dotted link and the way to the about window.
// Handlers keep the names the program has always used; the window's state and
// the logic they apply live in its model (main_window_model.h), which the
// window shows after every change.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Every control carries its designed name (txtIp, cmdBuscar, lblLink,
    // ...) as its object name.
    QLineEdit* txtIp() const { return txtIp_; }
    QLineEdit* txtHostName() const { return txtHostName_; }

    const MainWindowState& state() const { return model_.state(); }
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

    void Form_Load();
    // Previewed KeyPress of the window; `keyAscii` is passed on unchanged.
    void Form_KeyPress(int& keyAscii);
    // The address field's KeyPress filter: sets `keyAscii` to 0 to swallow it.
    void txtIp_KeyPress(int& keyAscii);

public slots:
    void cmdCalcular_Click();
    void cmdBuscar_Click();
    void txtIp_Change();
    void txtIp_GotFocus();
    void txtHostName_GotFocus();
    void txtDec_GotFocus();
    void txtHex_GotFocus();
    void lblLink_Click();
    // Runs the about command.
    void lblAcerca_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    bool typeCommittedText(const QInputMethodEvent& event);
    void showFieldMenu(QLineEdit* field, const QPoint& position);
    void setLinkCaption(const QString& caption);
    void selectWholeText(QLineEdit* field);
    // Shows the model's state in the controls.
    void render();
    void fieldEdited(QLineEdit* field);
    // Announces what "Buscar mi IP" found, or that it found nothing.
    void announceLookup();

    QFrame* FraPrinc_ = nullptr;
    QLabel* lblIp_ = nullptr;
    QLineEdit* txtIp_ = nullptr;
    QPushButton* cmdBuscar_ = nullptr;
    QLabel* lblHost_ = nullptr;
    QLineEdit* txtHostName_ = nullptr;
    QFrame* FraSeg_ = nullptr;
    QLabel* lblIpDec_ = nullptr;
    QLineEdit* txtDec_ = nullptr;
    QLabel* lblHex_ = nullptr;
    QLineEdit* txtHex_ = nullptr;
    QLabel* lblVisita_ = nullptr;
    platform::ClickableLabel* lblLink_ = nullptr;
    QPushButton* cmdCalcular_ = nullptr;
    platform::ClickableLabel* lblAcerca_ = nullptr;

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
