/*
 * Builds the reader's main window and joins its parts: one book set, the page view, the toolbars,
 * the page history, the search window, the secondary windows and the help server. A book is opened
 * through OpenEbook, whether it comes from the menu, a drop, the recent list, the command line or
 * a link, and the same set object is refilled rather than replaced. Clicked links go through
 * EditorDoLink, which lets a dispatcher decide on an action and then has CarryOut perform it here
 * or hand it to the secondary windows. The constructor builds everything, the first showing picks
 * the start book, and closing saves the settings once.
 */
#include "reader/app/main_form.h"

#include "platform/registry/registry.h"
#include "reader/app/localiser.h"
#include "reader/app/files_window.h"
#include "reader/app/about_box.h"
#include "reader/app/frame_set_book_view.h"
#include "reader/app/page_history.h"
#include "reader/app/recent_documents.h"
#include "reader/app/search_window.h"
#include "reader/app/secondary_window.h"
#include "reader/app/toolbar_glyphs.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/object_id.h"
#include "reader/engine/util/messages.h"
#include "reader/engine/util/registry_options.h"
#include "reader/app/print_window.h"
#include "reader/engine/util/system_facts.h"
#include "reader/print/box_printer.h"
#include "reader/print/page_printer.h"
#include "reader/print/page_setup.h"
#include "reader/print/text_printer.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/objects/object_host.h"
#include "reader/widgets/form_placer.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace readerapp {

namespace {
const QString kStatusText = QStringLiteral("Text for Carrow and Tessel here.....................!");
const QString kMakerWebAddress = QStringLiteral("www.carrow-tessel.example");
const QString kUntitled = QStringLiteral("Untitled");
// The search window's view of the main window.
class MainSearchHost final : public SearchHost {
public:
    // Keeps references only, so it must not outlive the window's set, view or status bar. They
    // stay valid from book to book because OpenEbook loads into the same set.
    MainSearchHost(engine::TAEHset& set, BookView& view, QStatusBar& status) : set_(set), view_(view), status_(status) {}
    engine::TAEHset* Book() override { return &set_; }
    int MainPage() override { return view_.mainPage(); }
    void SetMainPage(int page) override { view_.setMainPage(page); }
    bool FindInPage(const QString& word, bool fromSelection, render::SearchOptions options) override {
        return view_.findInPage(word, fromSelection, options);
    }
    void CaretToPageStart() override { view_.caretToPageStart(); }
    void ShowStatusText(const QString& text) override {
        // Clearing the message, rather than showing an empty one, brings back the status panels
        // that QStatusBar hides while a temporary message is up.
        if (text.isEmpty()) status_.clearMessage();
        else status_.showMessage(text);
    }

private:
    engine::TAEHset& set_;
    BookView& view_;
    QStatusBar& status_;
};

}  // namespace

// Prints the text box of a "print(1)" link with the main window's printer profile.
class TMainForm::BoxPrinter final : public render::frames::TextBoxPrinter {
public:
    explicit BoxPrinter(TMainForm& window) : window_(window) {}
    void PrintTextBox(render::frames::TInsiemeCornici& frameSet, render::TAEHbox& box) override {
        // Asks for the page setup at print time, so the dialog is created here if no print command
        // has needed it yet.
        print::PrintTextBox(box, frameSet.LinkedAEHset(), window_.PageSetup());
    }

private:
    TMainForm& window_;
};

// What the secondary windows reach of the main window.
class TMainForm::SecondaryBridge final : public SecondaryHost {
public:
    explicit SecondaryBridge(TMainForm& window) : window_(window) {}
    engine::TAEHset& MainSet() override { return *window_.set_; }
    QSize MainSize() const override { return window_.size(); }
    Shell& LinkShell() override { return *window_.shell_; }
    void MainDoLink(const LinkEvent& event) override {
        // The event is const, so a copy is marked as not coming from the main window. It then
        // takes the same route as a click in the main page.
        LinkEvent raised = event;
        raised.inMainWindow = false;
        window_.EditorDoLink(raised);
    }
    void WindowAction(const LinkAction& action, const LinkEvent& event, const QRect& boxOnScreen) override {
        // Goes back through the main window instead of straight to the secondary windows, because
        // a named frame of the main page has to be tried first.
        window_.SecondaryWindowAction(action, event, boxOnScreen);
    }
    void KeywordSearch() override { window_.OpenSearchWindow(false); }
    void PrinterSettings() override { window_.PrinterSettings(); }
    void MarginSettings() override { window_.MarginSettings(); }
    void ShowAbout() override { window_.ShowAbout(); }
    void WindowClosed(quint64 windowId) override { window_.secondaries_->Closed(windowId); }

private:
    TMainForm& window_;
};

// The set and the view must exist before FormCreate, which connects them to the menus and bars. A
// null toolbars or view argument is replaced by the standard one, so a caller can pass its own or
// none.
TMainForm::TMainForm(QStringList arguments, QString programFolder, std::unique_ptr<ReaderToolbars> toolbars,
                     std::unique_ptr<BookView> view, std::unique_ptr<TickTimer> helpTimer)
    : arguments_(std::move(arguments)),
      programFolder_(std::move(programFolder)),
      set_(std::make_unique<engine::TAEHset>()),
      toolbars_(toolbars ? std::move(toolbars) : std::make_unique<PlainToolbars>()),
      view_(view ? std::move(view) : std::make_unique<FrameSetBookView>()) {
    // Must come before FormCreate, which uses this name to find the block of window texts.
    setObjectName(QStringLiteral("mainform"));
    FormCreate();
    WireSecondaryWindows();
    boxPrinter_ = std::make_unique<BoxPrinter>(*this);
    // Registers a raw pointer outside this object; the destructor has to take it back before
    // boxPrinter_ is freed.
    render::frames::SetTextBoxPrinter(boxPrinter_.get());
    help_ = std::make_unique<HelpServer>([this] { HelpTick(); }, std::move(helpTimer));
    // A second reader finds the name taken; the first one keeps answering help requests.
    if (!help_->listen()) qWarning("tarnview: %s", qPrintable(help_->errorString()));
}

// Members are freed after this body, so the registered box printer is withdrawn here while it
// still exists. It is withdrawn only if it is still the current one, so a printer registered later
// by someone else is left in place. SaveAtClose does nothing if closeEvent has already run it.
TMainForm::~TMainForm() {
    DropSplash();
    SaveAtClose();
    if (render::frames::CurrentTextBoxPrinter() == boxPrinter_.get()) render::frames::SetTextBoxPrinter(nullptr);
}

// Creates the dialog on first use and keeps it, so the printer settings, the margins and the print
// commands all work on one profile.
print::TPageSetupDialog& TMainForm::PageSetup() {
    if (!pageSetup_) {
        pageSetup_ = std::make_unique<print::TPageSetupDialog>();
        pageSetup_->SetUpAsMainWindow();
    }
    return *pageSetup_;
}

void TMainForm::PrinterSettings() {
    print::TPageSetupDialog& setup = PageSetup();
    setup.SetIniSettings(QStringLiteral("PrinterSettings1"));
    // Settings are written only when the dialog is confirmed; cancelling leaves the stored ones as
    // they were.
    if (print::AskPrintDialog(setup.Printer())) setup.SaveSettings();
}

void TMainForm::MarginSettings() {
    print::TPageSetupDialog& setup = PageSetup();
    setup.SetIniSettings(QStringLiteral("PrinterSettings1"));
    if (setup.Execute()) setup.SaveSettings();
}

void TMainForm::PrintCurrent() {
    const int page = view_->mainPage();
    // A negative number means that no page is shown, so there is nothing to print.
    if (page < 0) return;
    print::TPageSetupDialog& setup = PageSetup();
    setup.SetIniSettings(QStringLiteral("PrinterSettings1"));
    print::TextPrintJob job(setup);
    const bool printed = print::PrintPages(*set_, {page}, job);
    // A protected page that did not open prints nothing and is no error.
    if (printed && job.Sheets() == 0) return;
    // End() stands first so that the job is also ended after a failed print. With the operands
    // swapped, a false printed would skip it.
    if (job.End() && printed) return;
    platform::dialogs::error(QString(), tr("The page could not be printed: %1").arg(job.Error()));
}

// Returns at once while the window is still open. The window deletes itself on closing, so the
// returned pointer is good only until then.
TFprint* TMainForm::OpenPrintWindow() {
    PageSetup().SetIniSettings(QStringLiteral("PrinterSettings1"));
    // Modal and freed when it closes.
    printWindow_ = new TFprint(*set_, view_->mainPage(), PageSetup(), this);
    printWindow_->setAttribute(Qt::WA_DeleteOnClose);
    printWindow_->setWindowModality(Qt::ApplicationModal);
    printWindow_->show();
    return printWindow_;
}

// Drives the same print window as OpenPrintWindow by calling its button handlers, so there is no
// second print path to maintain. The window lives on the stack and must therefore not be given
// WA_DeleteOnClose.
void TMainForm::PrintAll() {
    PageSetup().SetIniSettings(QStringLiteral("PrinterSettings1"));
    TFprint window(*set_, view_->mainPage(), PageSetup(), this);
    window.show();
    window.BtutteClick();
    window.BOkClick();
    window.hide();
}

// A null menu makes an action that belongs to the window alone; the toolbar buttons are made that
// way.
QAction* TMainForm::NewAction(QMenu* menu, const QString& name, const QString& text) {
    return NewNamedAction(this, menu, name, text);
}

// Order matters here: the menu actions come first because toolbar buttons trigger them, the
// history needs its toolbar, and the localiser runs once the menus, bars and panels exist. The
// recent list comes last because it fills the finished File menu.
void TMainForm::FormCreate() {
    // The position (not the size or state) comes back where the window was last closed.
    auto* placement = new widgets::TFormPlacer(this);
    placement->setObjectName(QStringLiteral("FormPlacement1"));
    placement->setUseRegistry(true);
    placement->setOptions(widgets::TFormPlacer::fpPosition);
    placement->setIniFileName(kFormsKey);
    placement->MinMaxInfo()->setMinTrackWidth(100);
    placement->MinMaxInfo()->setMinTrackHeight(100);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(menuBar_);

    fileMenu_ = menuBar_->addMenu(tr("&File"));
    fileMenu_->setObjectName(QStringLiteral("File1"));
    QAction* open = NewAction(fileMenu_, QStringLiteral("Open1"), tr("&Open..."));
    connect(open, &QAction::triggered, this, [this] {
        const QString folder = QFileInfo(set_->AEHFileName()).path();
        const QString file = QFileDialog::getOpenFileName(this, {}, folder, tr("Scrivolt AEH ebook (*.aeh)"));
        // Cancelling the dialog gives an empty name, and the current book stays open.
        if (!file.isEmpty()) OpenEbook(file);
    });
    // The print commands work once a book is open.
    printCommands_ = {NewAction(fileMenu_, QStringLiteral("Printersettings1"), tr("Printer se&ttings...")),
                      NewAction(fileMenu_, QStringLiteral("Marginsettings1"), tr("&Margin settings..."))};
    QAction* printPages = NewAction(fileMenu_, QStringLiteral("Print1"), tr("&Print..."));
    // The position in this list counts: the connections below use entries 0, 1 and 2 for printer
    // settings, margins and the current page. The "Print..." action is made earlier, to stand
    // above this one in the menu, but is appended after it.
    printCommands_.append(NewAction(fileMenu_, QStringLiteral("Printcurrent1"), tr("Print &current")));
    QAction* printAll = NewAction(fileMenu_, QStringLiteral("Printall1"), tr("Print all"));
    printCommands_.append({printPages, printAll});
    for (QAction* command : printCommands_) command->setEnabled(false);
    connect(printCommands_[0], &QAction::triggered, this, [this] { PrinterSettings(); });
    connect(printCommands_[1], &QAction::triggered, this, [this] { MarginSettings(); });
    connect(printCommands_[2], &QAction::triggered, this, [this] { PrintCurrent(); });
    connect(printPages, &QAction::triggered, this, [this] { OpenPrintWindow(); });
    connect(printAll, &QAction::triggered, this, [this] { PrintAll(); });
    fileMenu_->addSeparator();
    QAction* exit = NewAction(fileMenu_, QStringLiteral("Exit1"), tr("&Exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // Has to stay the last fixed entry of the File menu, since RebuildRecentMenu appends the
    // recent books at the end and they should follow this line.
    recentSeparator_ = fileMenu_->addSeparator();
    recentSeparator_->setObjectName(QStringLiteral("Nrecent"));

    copyMenu_ = menuBar_->addMenu(tr("&Copy"));
    copyMenu_->setObjectName(QStringLiteral("Copy1"));
    // Ctrl+C and Ctrl+Insert copy what is selected in any frame of the page.
    copyAction_ = NewAction(copyMenu_, QStringLiteral("Copy2"), tr("&Copy"));
    copyAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    connect(copyAction_, &QAction::triggered, this, [this] { view_->copySelection(); });
    selectAllAction_ = NewAction(copyMenu_, QStringLiteral("Selectall1"), tr("&Select all"));
    connect(selectAllAction_, &QAction::triggered, this, [this] { view_->selectAll(); });
    // Enabled when a book opens.
    for (QAction* item : {copyAction_, selectAllAction_}) item->setEnabled(false);
    // The whole menu is closed as well as its items, so OpenEbook has to enable both.
    copyMenu_->setEnabled(false);

    QMenu* search = menuBar_->addMenu(tr("&Search"));
    search->setObjectName(QStringLiteral("Search1"));
    connect(NewAction(search, QStringLiteral("Search2"), tr("&Search...")), &QAction::triggered, this,
            [this] { OpenSearchWindow(true); });
    QAction* again = NewAction(search, QStringLiteral("Searchagain1"), tr("&Search again in page"));
    again->setShortcut(QKeySequence(Qt::Key_F3));
    // OpenSearchWindow creates the window when needed and never returns null, so the search can be
    // started straight from its result. F3 therefore works even before the search window has been
    // opened.
    connect(again, &QAction::triggered, this, [this] { OpenSearchWindow(true)->BCNellaPaginaClick(); });
    QAction* inBook = NewAction(search, QStringLiteral("Searchebook1"), tr("Search again in the ebook..."));
    inBook->setShortcut(QKeySequence(Qt::Key_F4));
    connect(inBook, &QAction::triggered, this, [this] { OpenSearchWindow(true)->EbookSearchClick(); });
    connect(NewAction(search, QStringLiteral("Searchkeyword1"), tr("Search by keyword...")), &QAction::triggered,
            this, [this] { OpenSearchWindow(false); });
    connect(NewAction(search, QStringLiteral("Booleansearch1"), tr("&Boolean search...")), &QAction::triggered,
            this, [this] { OpenSearchWindow(true); });

    QMenu* book = menuBar_->addMenu(tr("E-book"));
    book->setObjectName(QStringLiteral("Ebook1"));
    QAction* cover = NewAction(book, QStringLiteral("Cover1"), tr("&Cover"));
    connect(cover, &QAction::triggered, this, [this] { view_->showCover(); });
    QAction* contents = NewAction(book, QStringLiteral("Contents1"), tr("&Contents"));
    connect(contents, &QAction::triggered, this, [this] { view_->showContents(); });
    // Checked alike with the "Show frames" button; the reading mode keeps it hidden.
    showFramesItem_ = NewAction(book, QStringLiteral("Showframes1"), tr("&Show frames"));
    showFramesItem_->setCheckable(true);
    showFramesItem_->setChecked(true);
    previousMenuItem_ = NewAction(book, QStringLiteral("Previouspage1"), tr("P&revious page"));
    nextMenuItem_ = NewAction(book, QStringLiteral("Nextpage1"), tr("&Next page"));
    NewAction(book, QStringLiteral("Gotopage1"), tr("&Go to page..."))->setEnabled(false);

    QMenu* help = menuBar_->addMenu(tr("&?"));
    help->setObjectName(QStringLiteral("N1"));
    connect(NewAction(help, QStringLiteral("Info1"), tr("&Info...")), &QAction::triggered, this,
            [this] { ShowAbout(); });
    QAction* resetPasswords = NewAction(help, QStringLiteral("Resetpasswords1"), tr("&Reset passwords"));
    connect(resetPasswords, &QAction::triggered, this, [this] { ResetPasswords(); });

    fileBar_ = new QToolBar(tr("Main"), this);
    fileBar_->setObjectName(QStringLiteral("ToolbarFile"));
    previousAction_ = NewAction(nullptr, QStringLiteral("BPrecedente"), tr("Previous"));
    nextAction_ = NewAction(nullptr, QStringLiteral("Bseguente"), tr("Next"));
    QAction* openButton = NewAction(nullptr, QStringLiteral("BFileOpen"), tr("Open"));
    // The button only triggers the menu action, which keeps a single handler for both. The other
    // buttons with a menu twin work alike.
    connect(openButton, &QAction::triggered, open, &QAction::trigger);
    printAction_ = NewAction(nullptr, QStringLiteral("PrintButton"), tr("Print"));
    printAction_->setEnabled(false);
    connect(printAction_, &QAction::triggered, this, [this] { OpenPrintWindow(); });
    // Added after the loop that disabled the menu commands, which is why this button is disabled
    // by hand above. From here on OpenEbook switches it together with the others.
    printCommands_.append(printAction_);
    QAction* coverButton = NewAction(nullptr, QStringLiteral("CoverButton"), tr("Cover"));
    connect(coverButton, &QAction::triggered, cover, &QAction::trigger);
    QAction* summaryButton = NewAction(nullptr, QStringLiteral("SummaryButton"), tr("Contents"));
    connect(summaryButton, &QAction::triggered, contents, &QAction::trigger);
    QAction* searchButton = NewAction(nullptr, QStringLiteral("CercaKeyButton"), tr("Search"));
    // A book without keywords has only the word page to offer.
    connect(searchButton, &QAction::triggered, this, [this] { OpenSearchWindow(!HasKeywords(*set_)); });
    QAction* nested = NewAction(nullptr, QStringLiteral("NestedButton"), tr("Show frames"));
    nested->setCheckable(true);
    nested->setChecked(true);
    // Reacts to toggled, so the view and the menu item follow however the button changes.
    // setChecked on the menu item emits no triggered signal, so the two cannot call each other in
    // a circle.
    connect(nested, &QAction::toggled, this, [this](bool on) {
        view_->setShowNested(on);
        showFramesItem_->setChecked(on);
    });
    // Both start checked. A click on the menu item unchecks it, then triggers the button, which
    // goes from checked to unchecked and sets the item to the state it already has. Starting them
    // with different states would break this.
    connect(showFramesItem_, &QAction::triggered, nested, &QAction::trigger);
    fileBar_->addActions(
        {previousAction_, nextAction_, openButton, printAction_, coverButton, summaryButton, searchButton, nested});
    // The glyph is looked up by object name, so renaming a toolbar action also changes which
    // picture is asked for.
    for (QAction* button : fileBar_->actions()) button->setIcon(ToolbarGlyph(button->objectName()));
    historyBar_ = new QToolBar(tr("Browsed pages"), this);
    historyBar_->setObjectName(QStringLiteral("ToolbarHistory"));
    // Steps and choices in the history come back as link texts and go through GoToLink, so an
    // entry may also lead to another book.
    history_ = new PageHistory(historyBar_, [this](const QString& link) { GoToLink(link); });
    history_->AddStepCommands(previousAction_, nextAction_);
    history_->AddStepCommands(previousMenuItem_, nextMenuItem_);
    connect(previousAction_, &QAction::triggered, this, [this] { history_->Previous(); });
    // The menu items go through the toolbar actions, so stepping back or forward has one handler
    // each.
    connect(previousMenuItem_, &QAction::triggered, previousAction_, &QAction::trigger);
    connect(nextAction_, &QAction::triggered, this, [this] { history_->Next(); });
    connect(nextMenuItem_, &QAction::triggered, nextAction_, &QAction::trigger);
    // The text in the history box is parked in a property of the box while the toolbars are
    // rebuilt, and put back afterwards. The history is locked during the restoring, as it is when
    // a page is recorded.
    toolbars_->OnRecreating = [this] { HistoryCombo()->setProperty("savedText", HistoryCombo()->currentText()); };
    toolbars_->OnRecreated = [this] {
        history_->SetLocked(true);
        HistoryCombo()->setEditText(HistoryCombo()->property("savedText").toString());
        history_->SetLocked(false);
    };
    // Toolbars above the page, docks on every side of it, the status bar last.
    ToolbarPlaces places{new QVBoxLayout, new QHBoxLayout, new QVBoxLayout};
    // The cast gives all three entries one type, which a braced list in a range loop requires.
    for (QBoxLayout* place : {places.top, static_cast<QBoxLayout*>(places.pageRow), places.bottom}) {
        place->setContentsMargins(0, 0, 0, 0);
        place->setSpacing(0);
    }
    layout->addLayout(places.top);
    // The stretch of 1 gives the page row all the height that the bars above and below leave over.
    layout->addLayout(places.pageRow, 1);
    layout->addLayout(places.bottom);
    places.pageRow->addWidget(view_->widget(), 1);
    toolbars_->install(this, places, fileBar_, historyBar_);
    toolbars_->setBackground(DockBackground());

    // Done once: the view keeps working on this set object when OpenEbook loads another file into
    // it.
    view_->setBook(set_.get());
    view_->OnPageChanged = [this] { EditorPageChanged(); };
    view_->OnDoLink = [this](const LinkEvent& event) { EditorDoLink(event); };
    view_->OnDropFile = [this](const QStringList& paths) { EditorDropFile(paths); };
    view_->OnOpenExternal = [this](const QString& target) { shell_->open(target); };
    view_->OnContextMenu = [this](const PagePopup& popup) { ShowPagePopup(popup); };

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    // Three panels, 75, 250 (centred) and 50 pixels wide; the last one takes what is left
    // so that its text can be read. A hint hides them while it shows.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(statusBar_);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i < 2) panel->setFixedWidth(i == 0 ? 75 : 250);
        if (i == 1) panel->setAlignment(Qt::AlignCenter);
        if (i == 2) panel->setMinimumWidth(50);
        statusBar_->addWidget(panel, i == 2 ? 1 : 0);
        statusPanels_[i] = panel;
    }
    layout->addWidget(statusBar_);

    // The window texts come from the English block shipped with the program.
    (new TZdLanguager(this))->setLocalizationString(WindowBlock(objectName()));

    MeasureFieldSizes();

    bool ok = false;
    const int maxCache = engine::ReadOption(QStringLiteral("maxCacheImg")).toInt(&ok);
    // A missing or non-numeric option leaves ok false, and the set keeps its own limit. For
    // example "40" sets 40, while "many" changes nothing.
    if (ok) set_->MaxCacheImg = maxCache;

    recent_.Load();
    RebuildRecentMenu();
    // The form placer restores the position only, so this is the size the window starts with.
    resize(800, 600);
}

void TMainForm::MeasureFieldSizes() {
    // The page's input fields are as wide and high as the window's own would be.
    render::RenderEnvironment& environment = render::Environment();
    // The environment is shared with the drawing code and closeEvent sets this flag. A window
    // created later in the same process has to clear it, or its picture controls would not paint.
    environment.applicationClosing = false;
    const QFontMetrics metrics(font());
    environment.charWidth = metrics.horizontalAdvance(u'h');
    // A throwaway child of the window, so it is measured with the window's font and style. It is
    // gone when the method returns.
    QLineEdit edit(this);
    environment.editHeight = edit.sizeHint().height();
    environment.listItemHeight = metrics.height();
}

void TMainForm::RebuildRecentMenu() {
    // Deleting an action also takes it out of the File menu, so the list can be rebuilt without
    // removing entries one by one. The pointer list must be cleared right after, as it then holds
    // only dead pointers.
    qDeleteAll(recentActions_);
    recentActions_.clear();
    for (const QString& path : recent_.Paths()) {
        auto* item = new QAction(path, this);
        connect(item, &QAction::triggered, this, [this, path] { OpenEbook(path); });
        fileMenu_->addAction(item);
        recentActions_.append(item);
    }
    // With no recent books the separator would stand at the end of the menu with nothing below it.
    recentSeparator_->setVisible(!recent_.Paths().isEmpty());
}

void TMainForm::showEvent(QShowEvent* event) {
    widgets::TForm::showEvent(event);
    // Only the first showing opens the start book; a window shown again stays where it is.
    if (firstShown_) return;
    // Set before FormShow runs, because FormShow can itself call show() through BringToFront and
    // must not start a second time.
    firstShown_ = true;
    FormShow();
}

// Chooses what the window starts with: a waiting help link, else the book from the arguments or
// program folder, else a blank window. Each path ends by setting startupDone_, and until then
// HelpTick leaves pending links for this method.
void TMainForm::FormShow() {
    if (startupFlags().BrochureMode) {
        setWindowState(windowState() | Qt::WindowMaximized);
        // Must happen before a book is opened or the blank start is made, since SetCaption builds
        // the window title from the application title.
        setApplicationTitle(kBrochureTitle);
    }
    // The splash shows its frame from the main window's first showing on.
    if (auto* about = qobject_cast<TFabout*>(splash_.get())) about->Shape1()->show();
    setAcceptDrops(true);
    // A help request that came before this showing wins over the command line.
    if (const std::optional<QString> link = help_->TakePending()) {
        DropSplash();
        GoToLink(*link);
        BringToFront();
        startupDone_ = true;
        return;
    }
    const StartDocument start = ResolveStartDocument(arguments_, programFolder_);
    // Reporting a missing name and opening a file are checked separately, so a start document that
    // was found in its place is still opened after the message.
    if (!start.notFound.isEmpty()) engine::ShowError(StartBookMissingText(start));
    if (!start.file.isEmpty()) {
        OpenEbook(start.file);
        // A book that did not open has said so once; its page is not asked for again.
        if (!start.pageLink.isEmpty() && set_->AEHFileName() == start.file) GoToLink(start.pageLink);
    } else {
        set_->ClearObjects();
        BlankStart();
    }
    // Started only after the start book has opened, so the loading time is not taken from the time
    // the splash stays up.
    if (splash_ && splashTimer_) splashTimer_->start();
    startupDone_ = true;
}

// Stands before the program's message boxes while the splash is up: the splash stays on
// top of every window, so a box shown under it would leave the program looking hung. The
// splash goes first, then the box shows and takes the keyboard.
struct TMainForm::SplashGuard {
    // Becomes null when the window is destroyed; a copy of the guard still held as a handler then
    // just passes requests on.
    QPointer<TMainForm> window;
    // The handler that was in force before the splash. It may be empty, and the request is then
    // answered by answerUnattended.
    platform::dialogs::Handler previous;
    platform::dialogs::Reply operator()(const platform::dialogs::Request& request) const {
        if (window) window->DropSplash();
        return previous ? previous(request) : platform::dialogs::answerUnattended(request);
    }
};

// Takes over the splash and its timer; without a timer a QtTickTimer made with 1000 is used. The
// timer is only prepared here and is started at the end of FormShow. A null splash installs no
// guard.
void TMainForm::AdoptSplash(std::unique_ptr<QWidget> splash, std::unique_ptr<TickTimer> timer) {
    splash_ = std::move(splash);
    splashTimer_ = timer ? std::move(timer) : std::make_unique<QtTickTimer>(1000);
    splashTimer_->OnTick = [this] { DropSplash(); };
    // The flag keeps a second call from wrapping one guard inside another, which DropSplash would
    // only half undo.
    if (splash_ && !splashGuarded_) {
        splashGuarded_ = true;
        // The inner call removes the current handler and returns it, so the guard can store it
        // before taking its place.
        platform::dialogs::setHandler(SplashGuard{this, platform::dialogs::setHandler(nullptr)});
    }
}

// Called by the timer, by the message box guard, by a help link at startup and by the destructor,
// so it has to bear repeated calls. Once the splash is gone the flag is false and the handler is
// left untouched.
void TMainForm::DropSplash() {
    if (splashTimer_) splashTimer_->stop();
    splash_.reset();
    if (!splashGuarded_) return;
    splashGuarded_ = false;
    // The guard leaves when it is still the handler in force; under another one it stays
    // and only passes requests on.
    platform::dialogs::Handler current = platform::dialogs::setHandler(nullptr);
    // The handler can only be looked at by taking it out, so one must be put back on both
    // outcomes. The result is null for a handler of another type, and the window check tells this
    // window's guard from another window's.
    const SplashGuard* guard = current.target<SplashGuard>();
    platform::dialogs::setHandler(guard && guard->window == this ? guard->previous : current);
}

void TMainForm::BlankStart() {
    SetCaption(kUntitled);
    view_->clear();
    ReadingModeSetup();
}

// Runs after each opening and after a blank start, so the state it sets does not depend on how the
// window was used before.
void TMainForm::ReadingModeSetup() {
    view_->setReadOnly(true);
    showFramesItem_->setVisible(false);
    statusBar_->clearMessage();
    statusPanels_[0]->clear();
    // Narrows the middle panel from the 250 pixels FormCreate gave it; the last panel stretches
    // and takes up the rest.
    statusPanels_[1]->setFixedWidth(30);
    if (!startupFlags().BrochureMode) statusPanels_[2]->setText(kStatusText);
}

// Normally gives the bare file name and the application title, so "D:/books/guide.aeh" is shown as
// "guide.aeh - " and the title. In brochure mode the file is ignored and the web address follows
// the title.
void TMainForm::SetCaption(const QString& file) {
    if (startupFlags().BrochureMode)
        setWindowTitle(applicationTitle() + QStringLiteral(" - ") + kMakerWebAddress);
    else
        setWindowTitle(QStringLiteral("%1 - %2").arg(QFileInfo(file).fileName(), applicationTitle()));
}

void TMainForm::OpenEbook(const QString& file) {
    // The view is emptied before the set changes, so that it does not go on showing pages of the
    // book being replaced.
    view_->clear();
    set_->SetAEHFileName(file);
    copyMenu_->setEnabled(true);
    for (QAction* item : {copyAction_, selectAllAction_}) item->setEnabled(true);
    // The set reports its file name, and a name different from the one asked for means that the
    // opening failed. The path then leaves the recent list. The caption becomes "Untitled" only if
    // no book is open; otherwise the earlier book's caption stays.
    if (set_->AEHFileName() != file) {
        recent_.Remove(file);
        RebuildRecentMenu();
        if (set_->AEHFileName().isEmpty()) SetCaption(kUntitled);
    } else {
        SetCaption(file);
        AddRecent(file);
        AddToRecentDocuments(file);
    }
    view_->setReadOnly(true);
    // Depends on whether any book is open, not on whether this opening worked, so printing stays
    // available when the earlier book is still loaded.
    for (QAction* command : printCommands_) command->setEnabled(!set_->AEHFileName().isEmpty());
    if (searchWindow_) searchWindow_->RefreshForBook();
    // Also needed after a failed opening that left the earlier book loaded, because the view was
    // cleared at the start.
    if (!set_->AEHFileName().isEmpty()) view_->showCover();
    ReadingModeSetup();
    view_->widget()->setFocus();
}

void TMainForm::AddRecent(const QString& path) {
    // Remembered for SaveAtClose, which stores it as the "LastFile" option.
    lastOpenedFile_ = path;
    recent_.Add(path);
    RebuildRecentMenu();
}

// Opens the book a link names, if it is not the open one, and goes to its page. Page 0 or above is
// shown directly. The value -2, passed to ParseBookLink, shows the cover when it comes back as the
// page. Any other negative page leaves the view as it is.
void TMainForm::GoToLink(const QString& link) {
    const engine::BookLink target = set_->ParseBookLink(link, -2);
    // Stands before the checks for the file, so a stored folder that has gone is forgotten even
    // when the link leads nowhere.
    if (link.contains(u"cddrive:", Qt::CaseInsensitive)) ForgetMissingCdDrive();
    if (target.file.isEmpty()) return;
    // A link to a file that does not exist is dropped without a message, and the current book
    // stays open.
    if (!QFileInfo(target.file).isFile()) return;
    if (!target.namesOpenBook) OpenEbook(target.file);
    if (target.page >= 0)
        view_->setMainPage(target.page);
    else if (target.page == -2)
        view_->showCover();
}

void TMainForm::ForgetMissingCdDrive() {
    // A stored CD folder that is gone is asked for again next time.
    const QString key = QStringLiteral("\\SOFTWARE\\OW\\VexoRD\\");
    auto stored = platform::registry::Key::open(platform::registry::Root::CurrentUser, key);
    if (!stored) return;
    const QString folder = stored->readString(QStringLiteral("cddrive")).value_or(QString());
    // The value is emptied rather than deleted. An absent or already empty value is left alone, as
    // there is nothing to forget.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) stored->writeString(QStringLiteral("cddrive"), QString());
}

// Null until OpenSearchWindow has created the window, so callers have to check it.
TFcerca* TMainForm::SearchWindow() const {
    return searchWindow_;
}

// The window is created once and then reused. The host comes first because the window keeps hold
// of it, and RefreshForBook is called at once because a book may have been opened before the
// window existed; later books are announced by OpenEbook.
TFcerca* TMainForm::OpenSearchWindow(bool wordPage) {
    if (!searchWindow_) {
        searchHost_ = std::make_unique<MainSearchHost>(*set_, *view_, *statusBar_);
        searchWindow_ = new TFcerca(*searchHost_, this);
        searchWindow_->RefreshForBook();
    }
    if (wordPage) searchWindow_->ShowWordPage();
    else searchWindow_->ShowKeywordPage();
    searchWindow_->show();
    searchWindow_->raise();
    return searchWindow_;
}

// Any page change starts the page search afresh. The page is recorded with the history locked,
// because a history jump goes through GoToLink, changes the page and so arrives here again.
void TMainForm::EditorPageChanged() {
    if (searchWindow_) searchWindow_->ResetPageSearch();
    history_->SetLocked(true);
    history_->PageShown(set_->AEHFileName(), view_->mainPage(), view_->showingTemporaryView());
    history_->SetLocked(false);
}

// The count includes deleted objects, so it cannot answer the question alone: three keywords that
// are all deleted still give false. Stops at the first live one.
bool TMainForm::HasKeywords(engine::TAEHset& set) {
    const int kind = engine::kindNumber(engine::TOggettiHel::keyword);
    for (int i = 0; i < set.GetObjectCount(kind); ++i) {
        const engine::TAEHoggetto* keyword = set.GetObject(kind, i);
        if (keyword && !keyword->IsDeleted()) return true;
    }
    return false;
}

QComboBox* TMainForm::HistoryCombo() const {
    return history_->Combo();
}

void TMainForm::GoToHistoryIndex(int index) {
    history_->GoTo(index);
}

void TMainForm::HelpTick() {
    // The link is deliberately not taken here: showing the window leads to FormShow, which takes
    // it and lets it win over the command line.
    if (!startupDone_) {
        // The first showing follows the pending link.
        show();
        return;
    }
    if (const std::optional<QString> link = help_->TakePending()) {
        GoToLink(*link);
        BringToFront();
    }
}

void TMainForm::BringToFront() {
    // A minimised window comes back maximised, whatever size it had before. One that is not
    // minimised keeps its state and is only raised.
    if (windowState() & Qt::WindowMinimized)
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
}

void TMainForm::ResetPasswords() {
    if (set_->AEHFileName().isEmpty()) return;
    // Any answer except Yes, including a closed box, leaves the password file alone.
    if (engine::AskYesNo(QStringLiteral("Are you sure?\rYou will not undo.")) != platform::dialogs::Button::Yes) return;
    // The result is ignored, so a book without a password file simply has nothing to remove.
    QFile::remove(engine::EbookPasswordFile(set_->AEHFileName()));
}

bool TMainForm::event(QEvent* event) {
    // Hints show in the status bar; without one the panels come back.
    if (ShowHintInStatusBar(event, statusBar_)) return true;
    return widgets::TForm::event(event);
}

// Separates deciding from doing: Dispatch turns the event into an action while the view is
// disabled, so no second click can start another link meanwhile. The view is enabled again before
// CarryOut changes it, and gets the focus back because disabling a widget takes it away.
void TMainForm::EditorDoLink(const LinkEvent& event) {
    QWidget* view = view_->widget();
    view->setEnabled(false);
    LinkDispatcher dispatcher(*set_, *shell_);
    const LinkAction action = dispatcher.Dispatch(event);
    view->setEnabled(true);
    CarryOut(action, event);
    view->setFocus();
}

void TMainForm::CarryOut(const LinkAction& action, const LinkEvent& event) {
    using Type = LinkAction::Type;
    switch (action.type) {
        case Type::ShowPage:
        case Type::SetMainPage:
            // The page must be changed first, since the anchor is looked for in the page now
            // shown.
            view_->setMainPage(action.page);
            view_->scrollToAnchor(action.anchor);
            break;
        case Type::ScrollMain:
            view_->scrollToAnchor(action.anchor);
            break;
        case Type::ShowInBoxFrame:
            view_->showInBoxFrame(event.boxId, action.object, action.anchor, action.frameFlag);
            break;
        case Type::ShowInNamedFrame:
        case Type::ShowInNamedWindow:
        case Type::ShowInNewWindow:
        case Type::ShowPopup:
        case Type::CloseWindow:
        case Type::KeywordSearch:
            // The clicked box is given as a screen rectangle, because a secondary window cannot
            // use coordinates of this page.
            SecondaryWindowAction(action, event, view_->boxOnScreen(event.boxId));
            break;
        case Type::OpenBook:
            OpenEbook(action.file);
            break;
        case Type::FollowBookLink:
            // The link text is parsed again by GoToLink, so it can name a page as well as a book,
            // while OpenBook always lands on the cover.
            GoToLink(action.text);
            break;
        case Type::HideMain:
            hide();
            break;
        case Type::ShowEmbeddedFile:
            if (action.object) ShowFileLink(*action.object);
            break;
        default:
            // The file window and anchors in the page window are not on this window yet.
            break;
    }
}

// Builds the menu for a kind of box on first use and then keeps it. The kind is the index into
// both the cached menus and the names, so the names must stay in the order of the enum.
QMenu* TMainForm::PagePopupMenu(PagePopup::Kind kind) {
    using Kind = PagePopup::Kind;
    QPointer<QMenu>& menu = popupMenus_[static_cast<int>(kind)];
    if (menu) return menu;
    static const char* const names[] = {"PopupText",    "PopupSpecLink", "PopupGenLink", "PopupImage",
                                        "PopupMapZone", "PopupButton",   "PopupDin"};
    menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(names[static_cast<int>(kind)]));
    // Only what reading does: the editing items of these menus are never made.
    const auto item = [&](const char* name, const QString& text, auto slot) {
        QAction* action = NewAction(menu, QString::fromLatin1(name), text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    if (kind != Kind::Text) item("Followlink1", tr("Follow link"), [this] { view_->popupFollowLink(); });
    if (kind == Kind::Text) {
        item("Selectall2", tr("Select all"), [this] { view_->popupSelectAll(); });
        // Wired to the same call as the entry above; the two differ in wording only, and
        // ShowPagePopup shows one of them at a time.
        item("Selecttextincell1", tr("Select text in cell"), [this] { view_->popupSelectAll(); });
    }
    if (kind == Kind::Text || kind == Kind::Image || kind == Kind::Zone)
        item("Copy3", tr("Copy"), [this] { view_->popupCopy(); });
    if (kind == Kind::Text)
        item("Copybackground1", tr("Copy background in clipboard"), [this] { view_->copyBackground(); });
    return menu;
}

void TMainForm::ShowPagePopup(const PagePopup& popup) {
    QMenu* menu = PagePopupMenu(popup.kind);
    for (QAction* item : menu->actions()) {
        // Entries are found by object name, so these names must match the ones given in
        // PagePopupMenu. A box without a link keeps the entry but greys it out.
        if (item->objectName() == u"Followlink1") item->setEnabled(popup.hasLink);
        // A table cell offers its own text; any other box its whole text.
        if (item->objectName() == u"Selectall2") item->setVisible(!popup.inCell);
        if (item->objectName() == u"Selecttextincell1") item->setVisible(popup.inCell);
    }
    // Returns at once instead of waiting for a choice, which works because the menu is kept by the
    // window and not by this method.
    menu->popup(popup.globalPos);
}

void TMainForm::ShowFileLink(engine::TAEHoggetto& file) {
    // Declared before the window that uses it, so it is destroyed after it.
    AehLinkedFile linked(file);
    TFFiles window(linked, *shell_, this);
    window.ShowFileLink();
}

void TMainForm::ShowAbout() {
    TFabout about(TFabout::Use::Info, this, engine::DisplayIsLowColour());
    about.exec();
}

// The bridge is made first because the secondary windows keep a reference to it. Both hooks belong
// together: what is remembered before the set loads another book is restored afterwards.
void TMainForm::WireSecondaryWindows() {
    secondaryBridge_ = std::make_unique<SecondaryBridge>(*this);
    secondaries_ = std::make_unique<SecondaryWindows>(*secondaryBridge_, this);
    // Secondary windows that show the book being replaced keep it in their own set.
    set_->OnBeforeNew = [this](engine::TAEHset&) { secondaries_->RememberBooks(); };
    set_->OnAfterNew = [this](engine::TAEHset&) { secondaries_->RestoreBooks(); };
}

// Links that open, reuse or close secondary windows, from this window or from one of them.
void TMainForm::SecondaryWindowAction(const LinkAction& action, const LinkEvent& event, const QRect& boxOnScreen) {
    using Type = LinkAction::Type;
    switch (action.type) {
        case Type::ShowInNamedFrame:
            // A frame of this window's page first, then the secondary windows.
            if (view_->showInNamedFrame(action.name, action.object, action.anchor, action.frameFlag)) return;
            break;
        case Type::KeywordSearch:
            OpenSearchWindow(false);
            return;
        // Reached for links in secondary windows; for its own links CarryOut scrolls without
        // coming here.
        case Type::ScrollMain:
            view_->scrollToAnchor(action.anchor);
            return;
        default:
            break;
    }
    // Takes what was not settled above, including a named frame that the main page does not have.
    secondaries_->CarryOut(action, event, boxOnScreen);
}

void TMainForm::EditorDropFile(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Only the first path counts, whatever its letter case: "Guide.AEH" opens, but dropping
    // "notes.txt" together with "guide.aeh" in that order opens nothing.
    if (QFileInfo(paths.first()).suffix().toLower() == u"aeh") OpenEbook(paths.first());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL is accepted at this point; whether it is a local book is checked only on the drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Web addresses carry no file path and are skipped, which can leave the list empty;
        // EditorDropFile then does nothing.
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    EditorDropFile(paths);
    event->acceptProposedAction();
}

// Settings are saved before the base class handles the close, while the toolbars and their layout
// are still in place.
void TMainForm::closeEvent(QCloseEvent* event) {
    view_->clear();
    view_->setReadOnly(true);
    // Picture controls stop painting from here on.
    render::Environment().applicationClosing = true;
    SaveAtClose();
    widgets::TForm::closeEvent(event);
}

void TMainForm::SaveAtClose() {
    // Both closeEvent and the destructor call this, and only the first call writes. The destructor
    // covers a window that is destroyed without having been closed.
    if (saved_) return;
    saved_ = true;
    engine::WriteOption(QStringLiteral("LastFile"), lastOpenedFile_);
    // A toolbar layout that cannot be saved must not keep the recent books from being kept.
    try {
        // This also runs from the destructor, where an exception that got out would end the
        // program.
        toolbars_->saveLayout(this, kRegistryToolbarKey);
    } catch (...) {
    }
    recent_.Save();
}

}  // namespace readerapp
