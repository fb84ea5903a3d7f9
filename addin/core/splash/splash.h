#pragma once
// The splash window: the add-in's logo, an animated picture, the version and a box to
// stop showing the window at start. The opener sets Timer1's interval and shows it
// modally; a key press, a click on the logo or the timer closes it.

#include <QDialog>

class QCheckBox;
class QLabel;
class QMovie;
class QTimer;

namespace addin {

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    QLabel* imgLogo = nullptr;
    QLabel* DXAnimatedGIF1 = nullptr;  // plays the file named by its "FileName" property
    QLabel* Label1 = nullptr;          // the version line
    QCheckBox* chk_start = nullptr;    // "Don't show this screen again"
    QTimer* Timer1 = nullptr;          // closes the window; its interval is the opener's
    QString Message;                   // shown instead of the version line when set (the goodbye)

    // "Version " and the library's major, minor and revision number.
    static QString versionLine();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formLoad();
    void chkStartClick();
    QMovie* movie_ = nullptr;
};

}  // namespace addin
