#pragma once

#include <functional>

#include <QWidget>

class QTimer;

namespace miravel::platform {
class PictureBox;
}

namespace miravel::startup {

inline constexpr int kSplashMilliseconds = 3000;

// The splash window: a free-form picture above all other windows for three
// seconds or until a character key is pressed; as it closes it calls
// `showMain`, which shows the main window. It deletes itself when it closes.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    using ShowMainWindow = std::function<void()>;
    explicit SplashWindow(ShowMainWindow showMain);

public slots:
    // The three seconds are up: the splash leaves the top and closes.
    void endShowing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTimer* timer_ = nullptr;
    platform::PictureBox* picture_ = nullptr;
    ShowMainWindow showMain_;
    bool closed_ = false;
};

}  // namespace miravel::startup
