#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

namespace miravel::platform {
class ClickableLabel;
}

namespace miravel::about {

class SymbolButton;
class TextBox;

inline constexpr int kTorchFrames = 6;

// Loads the about window afresh and shows it modally over `owner`, which
// takes no input until it closes; it is unloaded when it closes.
void showAboutWindow(QWidget* owner);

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

    QLabel* lblTitle() const { return lblTitle_; }
    QLabel* lblAutor() const { return lblAutor_; }
    QLabel* picIcon() const { return picIcon_; }
    SymbolButton* cmdSound() const { return cmdSound_; }
    QFrame* fraAbout() const { return fraAbout_; }
    platform::ClickableLabel* imgCorreo() const { return imgCorreo_; }
    platform::ClickableLabel* imgDonar() const { return imgDonar_; }
    platform::ClickableLabel* imgCC() const { return imgCC_; }
    platform::ClickableLabel* imgWin() const { return imgWin_; }
    platform::ClickableLabel* imgWeb() const { return imgWeb_; }
    TextBox* txtDatoVari() const { return txtDatoVari_; }
    SymbolButton* cmdCopy() const { return cmdCopy_; }
    TextBox* txtDatos() const { return txtDatos_; }
    SymbolButton* cmdOK() const { return cmdOK_; }
    QLabel* AntoIz() const { return AntoIz_; }
    QLabel* AntoDe() const { return AntoDe_; }
    QLabel* Anto(int index) const { return Anto_.at(static_cast<std::size_t>(index)); }
    QTimer* tmrImg() const { return tmrImg_; }
    QTimer* tmrAbout() const { return tmrAbout_; }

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
    std::string GetInfo(std::int32_t lInfo) const;
    std::string ReadKey(std::string_view value) const;

    QWidget* owner_;
    QLabel* lblTitle_ = nullptr;
    QLabel* picIcon_ = nullptr;
    QLabel* lblAutor_ = nullptr;
    SymbolButton* cmdSound_ = nullptr;
    QFrame* fraAbout_ = nullptr;
    platform::ClickableLabel* imgCorreo_ = nullptr;
    platform::ClickableLabel* imgDonar_ = nullptr;
    platform::ClickableLabel* imgCC_ = nullptr;
    platform::ClickableLabel* imgWin_ = nullptr;
    platform::ClickableLabel* imgWeb_ = nullptr;
    TextBox* txtDatoVari_ = nullptr;
    SymbolButton* cmdCopy_ = nullptr;
    TextBox* txtDatos_ = nullptr;
    SymbolButton* cmdOK_ = nullptr;
    QLabel* AntoIz_ = nullptr;
    QLabel* AntoDe_ = nullptr;
    std::array<QLabel*, kTorchFrames> Anto_{};
    QTimer* tmrImg_ = nullptr;
    QTimer* tmrAbout_ = nullptr;

    std::uint8_t bFrame_ = 0;
    std::int16_t iSoundDevices_ = 0;
    bool unloaded_ = false;
};

}  // namespace miravel::about
