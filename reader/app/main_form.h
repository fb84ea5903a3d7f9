#pragma once
// The reader's main window: the open book, its menus and toolbars, the recent books and
// the pages visited, and the links that the page view reports.

#include "reader/app/book_view.h"
#include "reader/app/help_server.h"
#include "reader/app/link_dispatch.h"
#include "reader/app/reader_toolbars.h"
#include "reader/app/recent_files.h"
#include "reader/app/startup.h"
#include "reader/widgets/form.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;

namespace engine {
class TAEHoggetto;
class TAEHset;
}
namespace print {
class TPageSetupDialog;
}

namespace readerapp {

class PageHistory;
class SearchHost;
class SecondaryWindows;
class TFcerca;
class TFprint;

inline const QString kRegistryToolbarKey = QStringLiteral("Software\\OW\\Vexo3.0rd\\toolbar");
// Where the main window's position is kept between runs.
inline const QString kFormsKey = QStringLiteral("\\SOFTWARE\\OW\\Quillane_E\\forms\\");

class TMainForm : public widgets::TForm {
    Q_OBJECT
public:
    // `arguments` are those after the program name; `programFolder` is where the program
    // and the manual live.
    TMainForm(QStringList arguments, QString programFolder, std::unique_ptr<ReaderToolbars> toolbars = {},
              std::unique_ptr<BookView> view = {}, std::unique_ptr<TickTimer> helpTimer = {});
    ~TMainForm() override;

    void OpenEbook(const QString& file);
    // Follows a book link: "vexo:" or "vexo://", a file, "|" and a page.
    void GoToLink(const QString& link);

    engine::TAEHset& Set() { return *set_; }
    BookView& View() { return *view_; }
    const RecentFiles& Recent() const { return recent_; }
    QComboBox* HistoryCombo() const;
    QString LastOpenedFile() const { return lastOpenedFile_; }
    bool StartupDone() const { return startupDone_; }
    void GoToHistoryIndex(int index);
    HelpServer& Help() { return *help_; }
    // The frame set's link event: follows the link as its kind says.
    void EditorDoLink(const LinkEvent& event);
    void SetShell(std::unique_ptr<Shell> shell) { shell_ = std::move(shell); }
    // The splash shown while the reader starts; it goes a second after the first showing,
    // or at once when a help request is followed then.
    void AdoptSplash(std::unique_ptr<QWidget> splash, std::unique_ptr<TickTimer> timer = {});
    QWidget* Splash() const { return splash_.get(); }
    // Frees the splash now (its timer, a help request or a message box coming).
    void DropSplash();
    // Opens the first dropped file when it is a book.
    void EditorDropFile(const QStringList& paths);
    // The search window, made on first use and kept; `wordPage` picks its page.
    TFcerca* OpenSearchWindow(bool wordPage);
    TFcerca* SearchWindow() const;
    // The page setup and printer profile the print commands share, made on first use.
    print::TPageSetupDialog& PageSetup();
    // "&Print..." and the print button: the print window, modal, freed when closed.
    TFprint* OpenPrintWindow();
    // "Print all": every page in chapter order, through a print window shown meanwhile.
    void PrintAll();
    // The secondary windows that links opened.
    SecondaryWindows& Secondaries() { return *secondaries_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void MeasureFieldSizes();
    void FormShow();
    void BlankStart();
    void ReadingModeSetup();
    void SetCaption(const QString& file);
    void AddRecent(const QString& path);
    void RebuildRecentMenu();
    void EditorPageChanged();
    void ForgetMissingCdDrive();
    void SaveAtClose();
    void HelpTick();
    void BringToFront();
    void CarryOut(const LinkAction& action, const LinkEvent& event);
    // A file link: the link-to-file window for the embedded file.
    void ShowFileLink(engine::TAEHoggetto& file);
    // The pop-up menu of a page control, made on first use, and its showing.
    QMenu* PagePopupMenu(PagePopup::Kind kind);
    void ShowPagePopup(const PagePopup& popup);
    // Whether the book has keyword objects for the search window's keyword page.
    static bool HasKeywords(engine::TAEHset& set);
    void ResetPasswords();
    QAction* NewAction(QMenu* menu, const QString& name, const QString& text);
    void PrinterSettings();
    void MarginSettings();
    void PrintCurrent();
    void WireSecondaryWindows();
    void ShowAbout();
    void SecondaryWindowAction(const LinkAction& action, const LinkEvent& event, const QRect& boxOnScreen);

    QStringList arguments_;
    QString programFolder_;
    std::unique_ptr<engine::TAEHset> set_;
    std::unique_ptr<ReaderToolbars> toolbars_;
    std::unique_ptr<BookView> view_;
    RecentFiles recent_;
    std::unique_ptr<HelpServer> help_;
    std::unique_ptr<Shell> shell_ = std::make_unique<DesktopShell>();
    std::unique_ptr<QWidget> splash_;
    std::unique_ptr<TickTimer> splashTimer_;
    struct SplashGuard;
    bool splashGuarded_ = false;
    QString lastOpenedFile_;
    bool firstShown_ = false;
    bool startupDone_ = false;
    bool saved_ = false;

    QMenuBar* menuBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* copyMenu_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    QPointer<QMenu> popupMenus_[static_cast<int>(PagePopup::Kind::Panel) + 1];
    QAction* recentSeparator_ = nullptr;
    QList<QAction*> recentActions_;
    QAction* previousAction_ = nullptr;
    QAction* nextAction_ = nullptr;
    QAction* previousMenuItem_ = nullptr;
    QAction* nextMenuItem_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* showFramesItem_ = nullptr;
    QToolBar* fileBar_ = nullptr;
    QToolBar* historyBar_ = nullptr;
    PageHistory* history_ = nullptr;  // belongs to the history toolbar
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusPanels_[3] = {};
    QList<QAction*> printCommands_;
    std::unique_ptr<print::TPageSetupDialog> pageSetup_;
    class BoxPrinter;
    std::unique_ptr<BoxPrinter> boxPrinter_;
    std::unique_ptr<SearchHost> searchHost_;
    QPointer<TFcerca> searchWindow_;
    QPointer<TFprint> printWindow_;
    class SecondaryBridge;
    std::unique_ptr<SecondaryBridge> secondaryBridge_;
    // Last, so that its windows leave the document set before the set goes.
    std::unique_ptr<SecondaryWindows> secondaries_;
};

}  // namespace readerapp
