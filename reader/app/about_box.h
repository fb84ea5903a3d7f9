#pragma once
// `TFabout`, the about box: a borderless window on top of the others, centred on the
// screen, with the maker's and the product's logos and the version. The program shows it
// as the splash while it starts; "&Info..." shows it modally. A click on the maker's logo
// scrolls the about text through the scroller area, one on the product logo the credits;
// Alt+V pressed twice shows a hidden picture while the key is held.

#include "reader/app/help_server.h"

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace readerapp {

// The program's version as "major.minor.release.build" and packed as major << 24,
// minor << 16, release << 8 and build; none when `text` is not one to four numbers.
struct ProgramVersion {
    QString text;
    quint32 packed = 0;
};
std::optional<ProgramVersion> ParseProgramVersion(const QString& text);
// The version the about box shows, read once from the program ("4.0.0.0" when unknown).
const ProgramVersion& CurrentProgramVersion();

class TFabout final : public QDialog {
    Q_OBJECT
public:
    enum class Use { Splash, Info };
    // `lowColour`: the display shows 8 bits per pixel or fewer; `timer` ticks the scroller
    // (every 18 ms by default).
    explicit TFabout(Use use, QWidget* parent = nullptr, bool lowColour = false, std::unique_ptr<TickTimer> timer = {});
    ~TFabout() override;

    // The parts, by their names.
    QLabel* MakerLogo() const { return makerLogo_; }
    QLabel* ProductLogo() const { return productLogo_; }
    QLabel* ImageRd() const { return imageRd_; }
    QLabel* ImageSS() const { return imageSS_; }
    QLabel* Image1() const { return image1_; }
    QLabel* Image2() const { return image2_; }
    QLabel* Image4() const { return image4_; }
    QLabel* HiddenPicture() const { return hidden_; }
    QFrame* Shape1() const { return shape1_; }
    QLabel* VersionLabel() const { return labelv_; }
    bool Scrolling() const { return timer_->isActive(); }

    // One tick of the scroller.
    void Tick();

    // The two texts, line by line.
    static QStringList Credits();
    static QStringList AboutText();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SwapToFrame();
    void StartScroll(const QStringList& lines, int pointSize, int lineHeight);
    void StopScroll();
    void Finish();

    Use use_;
    bool lowColour_;
    std::unique_ptr<TickTimer> timer_;
    int activations_ = 0;
    int vPresses_ = 0;

    QLabel* background_ = nullptr;
    QFrame* shape1_ = nullptr;
    QLabel* makerLogo_ = nullptr;
    QLabel* productLogo_ = nullptr;
    QLabel* imageRd_ = nullptr;
    QLabel* imageSS_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* image2_ = nullptr;
    QLabel* image4_ = nullptr;
    QLabel* hidden_ = nullptr;
    QLabel* labelv_ = nullptr;
    QPushButton* ok_ = nullptr;

    // The scroller.
    QStringList lines_;
    int pointSize_ = 12;
    int lineHeight_ = 16;
    int counter_ = 0;
    QPixmap scroll_;
};

// Makes the about box the splash the program shows while it starts.
void RegisterAboutSplash();

}  // namespace readerapp
