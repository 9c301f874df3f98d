#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

class QLabel;
class QTimer;

namespace miravel::platform {
class PictureBox;
}

namespace miravel::about {

class SymbolButton;
class TextBox;

inline constexpr int kTorchFrames = 6;

class frmAbout;

// Loads the about window afresh and shows it over `owner`, which takes no
// input until it closes; it is unloaded when it closes and then deleted.
// Nothing waits for it: this returns at once.
frmAbout* showAboutWindow(QWidget* owner);

// The about window: a borderless, partly see-through window over two rounded
// panels, with the product's title, the credit line, the links, the system
// report, the memory panel, two animated torches and the music button. It is
// built afresh for every opening (Form_Load runs in the constructor) and shown
// modally over the main window; closing it runs Form_Unload.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner);
    ~frmAbout() override;

    // Members of the window; every control carries its designed name
    // (lblTitle, cmdSound, imgCC, Anto(0), ...) as its object name.
    std::uint8_t bFrame() const { return bFrame_; }
    std::int16_t iSoundDevices() const { return iSoundDevices_; }

    void done(int result) override;

public slots:
    void cmdOK_Click();
    void cmdSound_Click();
    void cmdCopy_Click();
    void imgCC_Click();
    void imgCorreo_Click();
    void imgDonar_Click();
    void imgWeb_Click();
    void imgWin_Click();
    void tmrImg_Timer();
    void tmrAbout_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Form_MouseDown: a press on the panels moves the window.
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Activate();
    void Form_Unload();

    QWidget* owner_;
    QLabel* lblTitle_ = nullptr;
    QLabel* picIcon_ = nullptr;
    QLabel* lblAutor_ = nullptr;
    SymbolButton* cmdSound_ = nullptr;
    TextBox* txtDatoVari_ = nullptr;
    SymbolButton* cmdCopy_ = nullptr;
    TextBox* txtDatos_ = nullptr;
    SymbolButton* cmdOK_ = nullptr;
    platform::PictureBox* AntoIz_ = nullptr;
    platform::PictureBox* AntoDe_ = nullptr;
    std::array<platform::PictureBox*, kTorchFrames> Anto_{};
    QTimer* tmrImg_ = nullptr;
    QTimer* tmrAbout_ = nullptr;

    std::uint8_t bFrame_ = 0;
    std::int16_t iSoundDevices_ = 0;
    bool unloaded_ = false;
};

}  // namespace miravel::about
