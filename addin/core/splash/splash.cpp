/*
 * Builds the splash window and decides when it closes. The constructor creates the widgets and
 * connects the timer and the box, then formLoad fills in pictures and text. The caption and the
 * timer start wait for showEvent, so an opener can set Message and the timer's interval between
 * construction and showing. Timer, key press and logo click all end in accept(), while the check
 * box writes its setting at once and leaves the window open.
 */
#include "addin/core/splash/splash.h"

#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace addin {

frmSplash::frmSplash(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSplash");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet("QDialog#frmSplash { background: white; border: 1px solid #1f2a56; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setAlignment(Qt::AlignCenter);
    // A QLabel has no click signal, so the window watches the logo's events itself in eventFilter.
    imgLogo->installEventFilter(this);
    DXAnimatedGIF1 = new QLabel(this);
    DXAnimatedGIF1->setObjectName("DXAnimatedGIF1");
    DXAnimatedGIF1->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    chk_start = new QCheckBox(this);
    chk_start->setObjectName("chk_start");
    chk_start->setFocusPolicy(Qt::NoFocus);  // key presses reach the window and close it
    layout->addWidget(imgLogo);
    layout->addWidget(DXAnimatedGIF1);
    layout->addWidget(Label1);
    layout->addWidget(chk_start);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    // With the single shot set above, the timer closes the window once per showing.
    connect(Timer1, &QTimer::timeout, this, &QDialog::accept);
    // Uses clicked rather than toggled, so a change made by setChecked() in code does not write
    // the setting.
    connect(chk_start, &QCheckBox::clicked, this, &frmSplash::chkStartClick);
    // Comes last because it uses the labels and the box created above.
    formLoad();
}

frmSplash::~frmSplash() = default;

QString frmSplash::versionLine() {
    return QString("Version %1.%2.%3").arg(DURUDUZ_VERSION_MAJOR).arg(DURUDUZ_VERSION_MINOR).arg(DURUDUZ_VERSION_PATCH);
}

// The override cursor is a stack in Qt, so the function must reach restoreOverrideCursor() at its
// end; an early return added here would leave the wait cursor on.
void frmSplash::formLoad() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A missing or damaged logo leaves the place empty; the window still shows.
    const QPixmap logo(libraryFolder() + "/CarrowAndTesselLogo.jpg");
    if (!logo.isNull()) {
        imgLogo->setPixmap(logo);
    }
    if (DXAnimatedGIF1->property("FileName").toString().trimmed().isEmpty()) {
        DXAnimatedGIF1->setProperty("FileName", libraryFolder() + "/BriefNaarPostbus.gif");
    }
    const QString animation = DXAnimatedGIF1->property("FileName").toString();
    if (QFileInfo::exists(animation)) {
        movie_ = new QMovie(animation, QByteArray(), this);
        // A file Qt cannot play is never attached to the label, whose movie() then stays null. The
        // window is the movie's parent and deletes it in either case.
        if (movie_->isValid()) {
            DXAnimatedGIF1->setMovie(movie_);
            movie_->start();
        }
    }
    chk_start->setText(LoadResString(212));
    QApplication::restoreOverrideCursor();
}

void frmSplash::showEvent(QShowEvent* event) {
    Label1->setText(Message.isEmpty() ? versionLine() : Message);
    // An interval of 0 means no automatic closing. Started regardless, a zero timer would fire as
    // soon as the event loop runs and close the window at once.
    if (Timer1->interval() > 0) {
        Timer1->start();
    }
    QDialog::showEvent(event);
}

// Accepts on Escape too, which QDialog itself would turn into a reject, so the result is the same
// whichever key was pressed.
void frmSplash::keyPressEvent(QKeyEvent*) {
    accept();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgLogo && event->type() == QEvent::MouseButtonRelease) {
        accept();
        // The release is consumed here; events that are not a release on the logo go on to
        // QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSplash::chkStartClick() {
    // The box says "don't show", so the value is reversed: checked stores "No". The state's
    // ShowSplash is left alone.
    SetRegistryValue(QString(kSettingsKey) + "Misc", "Personal_Show_Screen", chk_start->isChecked() ? "No" : "Yes");
}

}  // namespace addin
