#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace miravel::platform {
class ClickableLabel;
}

namespace miravel::calculator {

inline constexpr const char* kHostNamePrompt = "Presiona Buscar mi IP";
inline constexpr const char* kRejectionTitle = "Revise";
inline constexpr const char* kLinkPagePath = "ip/Enlace.php?Visita=";

// The main window: the address field, the find and calculate commands, the
// three results, the hexadecimal-dotted link and the way to the about window.
// Handlers keep the names the program has always used; the logic they apply
// lives in the address core (address_model.h, address_input_rules.h).
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The controls, named as the window was designed.
    QLineEdit* txtIp() const { return txtIp_; }
    QPushButton* cmdBuscar() const { return cmdBuscar_; }
    QLineEdit* txtHostName() const { return txtHostName_; }
    QLineEdit* txtDec() const { return txtDec_; }
    QLineEdit* txtHex() const { return txtHex_; }
    QPushButton* cmdCalcular() const { return cmdCalcular_; }
    QFrame* FraPrinc() const { return FraPrinc_; }
    QLabel* lblIp() const { return lblIp_; }
    QFrame* FraSeg() const { return FraSeg_; }
    QLabel* lblVisita() const { return lblVisita_; }
    QLabel* lblHex() const { return lblHex_; }
    QLabel* lblIpDec() const { return lblIpDec_; }
    platform::ClickableLabel* lblLink() const { return lblLink_; }
    platform::ClickableLabel* lblAcerca() const { return lblAcerca_; }
    QLabel* lblHost() const { return lblHost_; }

    // The address parts of the latest split of the address text.
    const std::vector<std::string>& ipParts() const { return ipParts_; }

    // The find command, provided by the public address lookup. Until one is
    // set, "Buscar mi IP" does nothing.
    using FindCommand = std::function<void()>;
    void setFindCommand(FindCommand command) { findCommand_ = std::move(command); }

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
    // Shows the about window modally.
    void lblAcerca_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setLinkCaption(const QString& caption);
    void selectWholeText(QLineEdit* field);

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

    std::vector<std::string> ipParts_;
    FindCommand findCommand_;
    bool activatedOnce_ = false;
};

}  // namespace miravel::calculator
