#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

class QLabel;
class QTimer;

namespace miravel::platform {
class PictureBox;
class ShellOpener;
class SystemAboutBox;
}  // namespace miravel::platform

namespace miravel::about {

class MusicControl;
class SymbolButton;
class TextBox;

// What the about window plays its music with, opens its links with and shows
// the system's about box with.
struct AboutServices {
    MusicControl& music;
    platform::ShellOpener& shell;
    platform::SystemAboutBox& systemAboutBox;
};

inline constexpr int kTorchFrames = 6;

class AboutWindow;

// Builds the about window afresh and shows it over `owner`, which takes no
// input until it closes; it stops its timers and music when it closes and is
// then deleted. Nothing waits for it: this returns at once.
AboutWindow* showAboutWindow(QWidget* owner, const AboutServices& services);

// The about window: a borderless, partly see-through window over two rounded
// panels, with the product's title, the credit line, the links, the system
// report, the memory panel, two animated torches and the music button. It is
// built afresh for every opening (its music starts in the constructor) and
// shown modally over the main window; closing it stops its timers and music.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(QWidget* owner, const AboutServices& services);
    ~AboutWindow() override;

    // Every control carries its designed name (lblTitle, cmdSound, imgCC,
    // Anto(0), ...) as its object name.
    // The torch frame shown next.
    std::uint8_t torchFrame() const { return torchFrame_; }
    std::int16_t soundDeviceCount() const { return soundDeviceCount_; }

    void done(int result) override;

public slots:
    // The music button: pauses the music or plays it on.
    void toggleMusic();
    // The copy button: the memory panel and the report to the clipboard.
    void copyReport();
    void openLicence();
    void writeMail();
    void openDonatePage();
    void openWebSite();
    void showSystemAboutBox();
    void showNextTorchFrame();
    void refreshMemoryPanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A press on the panels moves the window.
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setUpTitlesAndMusic();
    void showSystemReport();
    // Stops the timers and the music, once.
    void stopTimersAndMusic();

    QWidget* owner_;
    AboutServices services_;
    QLabel* titleLabel_ = nullptr;
    QLabel* iconBox_ = nullptr;
    QLabel* creditLabel_ = nullptr;
    SymbolButton* soundButton_ = nullptr;
    TextBox* memoryPanelBox_ = nullptr;
    SymbolButton* copyButton_ = nullptr;
    TextBox* reportBox_ = nullptr;
    SymbolButton* okButton_ = nullptr;
    platform::PictureBox* leftTorch_ = nullptr;
    platform::PictureBox* rightTorch_ = nullptr;
    std::array<platform::PictureBox*, kTorchFrames> torchFrames_{};
    QTimer* torchTimer_ = nullptr;
    QTimer* memoryTimer_ = nullptr;

    std::uint8_t torchFrame_ = 0;
    std::int16_t soundDeviceCount_ = 0;
    bool stopped_ = false;
};

}  // namespace miravel::about
