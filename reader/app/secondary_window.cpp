// The secondary viewer window: its layout, the targets it shows, its own book, the links
// raised in it, its history, and how a pop-up goes away.

#include "reader/app/secondary_window.h"

#include "platform/text/cp1252.h"
#include "reader/app/frame_set_book_view.h"
#include "reader/app/localiser.h"
#include "reader/app/page_history.h"
#include "reader/app/toolbar_glyphs.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/util/messages.h"
#include "reader/engine/util/system_facts.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/richtext/aeh_box.h"
#include "reader/widgets/docks/reader_docks.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace readerapp {

namespace {

// FindByName refuses both of these names before it looks at a window, so an action that carries
// one gets a fresh window even if an open window was stored under the same name.
const QString kNewWindow = QStringLiteral("<<<new");
const QString kPopupWindow = QStringLiteral("<<<pop");
const QString kSwitchFailed = QStringLiteral("Chiudere le altre finestre attive e riprovare!");
// Record byte of an object icon (kind 11) that holds the id of the link it stands for.
constexpr int kIconLink = 5;
// The subtype of a link target text that names a page of a book.
constexpr int kBookLinkText = 6;

// Whole paths are compared, ignoring case but with no other normalising, so two spellings of one
// path count as different books. Two empty names are equal.
bool sameBookName(const QString& a, const QString& b) {
    return a.toLower() == b.toLower();
}

// The prefixes match in lower case only and at the very start of the decoded title.
bool isProgramLinkText(const engine::TAEHoggetto& link) {
    const QString text = platform::text::decodeCp1252(link.GetTitle());
    return text.startsWith(u"run:") || text.startsWith(u"prog:");
}

// The layout stored with the action link behind an event: a kind-10 link's content, or
// that of the link an object icon stands for.
std::optional<QByteArray> StoredLayout(const LinkEvent& event) {
    engine::TAEHoggetto* link = event.link;
    // An icon carries only the id of its link. The text that contains the icon resolves the id
    // when the event names one; otherwise the icon's own set does, and an icon with neither ends
    // with no link.
    if (link && link->Kind() == 11) {
        const qint32 id = link->Record().int32At(kIconLink);
        link = event.containingText ? event.containingText->ResolveObjectId(id)
                                    : (link->Set() ? link->Set()->GetObjectById(id) : nullptr);
    }
    // With no kind-10 link there is no layout, and SetWindowLayout then falls back to its default
    // look.
    if (!link || link->Kind() != 10) return std::nullopt;
    return link->ContentBytes();
}

}  // namespace

// A longer stream is accepted and cut to 22 bytes. Every record therefore holds exactly kSize
// bytes, which the accessors rely on when they index up to byte 21 without a check.
std::optional<WindowLayoutRecord> WindowLayoutRecord::FromStream(const QByteArray& stream) {
    if (stream.size() < kSize) return std::nullopt;
    WindowLayoutRecord record;
    record.bytes_ = stream.left(kSize);
    return record;
}

// For example, a box at (900, 700), a 300 by 200 window and a 1024 by 768 screen: left becomes
// 850, then 724 because 850 + 300 passes 1024; the bottom would be 900, so top becomes 700 - 210 =
// 490. The result is (724, 490, 300, 200).
QRect PlaceBesideBox(QPoint boxTopLeft, QSize window, QSize screen) {
    int left = boxTopLeft.x();
    if (left > 50) left -= 50;
    if (left + window.width() > screen.width()) left = screen.width() - window.width();
    int top = boxTopLeft.y();
    int height = window.height();
    if (top + height > screen.height()) {
        // The window goes above the box's top edge with a gap of ten pixels. If that leaves no
        // room, it starts at the top of the screen: top 100 and height 700 on a 768 screen give
        // -610, hence 0, and the height stays 700. A height of 900 would be cut to 768.
        top -= height + 10;
        if (top < 0) {
            top = 0;
            if (height > screen.height()) height = screen.height();
        }
    }
    return {left, top, window.width(), height};
}

// --- the window

TFseparato::TFseparato(SecondaryHost& host, quint64 id, QWidget* parent)
    : QWidget(parent, Qt::Window),
      host_(host),
      id_(id),
      ownSet_(std::make_unique<engine::TAEHset>()),
      view_(std::make_unique<FrameSetBookView>()) {
    // The name must be set before FormCreate runs, as that looks up the window's translation block
    // by objectName().
    setObjectName(QStringLiteral("Fseparato"));
    // The reader ends with its main window, whatever secondary windows are open.
    setAttribute(Qt::WA_QuitOnClose, false);
    FormCreate();
}

TFseparato::~TFseparato() {
    // Set first, so that a callback raised while the view is taken down returns at its closing_
    // check and does not touch a half-dismantled window.
    closing_ = true;
    if (qApp) qApp->removeEventFilter(this);
    // The view leaves whichever set it shows before either goes.
    view_->setBook(nullptr);
    ownSet_->ClearObjects();
}

render::frames::TInsiemeCornici& TFseparato::Preview() {
    return view_->Editor();
}

QAction* TFseparato::NewAction(QMenu* menu, const QString& name, const QString& text) {
    return NewNamedAction(this, menu, name, text);
}

// The order matters. The step actions exist before the history that takes them, the history before
// the docks that mirror its toolbar, and all of these before the view gets its callbacks and its
// book, because PageChanged uses history_ without a null check.
void TFseparato::FormCreate() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(menuBar_);
    QMenu* file = menuBar_->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    connect(NewAction(file, QStringLiteral("Printersettings1"), tr("Printer se&ttings...")), &QAction::triggered, this,
            [this] { host_.PrinterSettings(); });
    connect(NewAction(file, QStringLiteral("Marginsettings1"), tr("&Margin settings...")), &QAction::triggered, this,
            [this] { host_.MarginSettings(); });
    // Printing belongs to the main window's print window; this window hides it.
    NewAction(file, QStringLiteral("Print1"), tr("&Print..."))->setVisible(false);
    file->addSeparator();
    connect(NewAction(file, QStringLiteral("Exit1"), tr("&Exit")), &QAction::triggered, this, &QWidget::close);

    QMenu* book = menuBar_->addMenu(tr("E-book"));
    book->setObjectName(QStringLiteral("Ebook1"));
    QAction* cover = NewAction(book, QStringLiteral("Cover1"), tr("&Cover"));
    connect(cover, &QAction::triggered, this, [this] { view_->showCover(); });
    QAction* contents = NewAction(book, QStringLiteral("Contents1"), tr("&Contents"));
    connect(contents, &QAction::triggered, this, [this] { view_->showContents(); });
    previousAction_ = NewAction(book, QStringLiteral("BPrecedente"), tr("P&revious page"));
    nextAction_ = NewAction(book, QStringLiteral("Bseguente"), tr("&Next page"));

    QMenu* search = menuBar_->addMenu(tr("&Search"));
    search->setObjectName(QStringLiteral("Search1"));
    connect(NewAction(search, QStringLiteral("Searchkeyword1"), tr("Search by keyword...")), &QAction::triggered, this,
            [this] { host_.KeywordSearch(); });
    QMenu* help = menuBar_->addMenu(tr("&?"));
    help->setObjectName(QStringLiteral("N1"));
    connect(NewAction(help, QStringLiteral("Info1"), tr("&Info...")), &QAction::triggered, this,
            [this] { host_.ShowAbout(); });

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Panel1"));
    auto* dock = new QVBoxLayout(panel_);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    // The toolbars are made plainly, then mirrored as dockable toolbars in the panel's
    // dock, as the main window's are.
    auto* fileSource = new QToolBar(tr("Main"), this);
    fileSource->setObjectName(QStringLiteral("ToolbarFile"));
    // The toolbar actions belong to no menu. They trigger the menu actions, so each command has
    // its handler in one place.
    QAction* coverButton = NewAction(nullptr, QStringLiteral("CoverButton"), tr("Cover"));
    connect(coverButton, &QAction::triggered, cover, &QAction::trigger);
    QAction* summaryButton = NewAction(nullptr, QStringLiteral("SummaryButton"), tr("Contents"));
    connect(summaryButton, &QAction::triggered, contents, &QAction::trigger);
    QAction* previousButton = NewAction(nullptr, QStringLiteral("BPrecedenteButton"), tr("Previous"));
    QAction* nextButton = NewAction(nullptr, QStringLiteral("BseguenteButton"), tr("Next"));
    // Only the menu actions are connected to Previous and Next further down. If the buttons were
    // connected there as well, one click would step twice.
    connect(previousButton, &QAction::triggered, previousAction_, &QAction::trigger);
    connect(nextButton, &QAction::triggered, nextAction_, &QAction::trigger);
    fileSource->addActions({previousButton, nextButton, coverButton, summaryButton});
    previousButton->setIcon(ToolbarGlyph(QStringLiteral("BPrecedente")));
    nextButton->setIcon(ToolbarGlyph(QStringLiteral("Bseguente")));
    coverButton->setIcon(ToolbarGlyph(QStringLiteral("CoverButton")));
    summaryButton->setIcon(ToolbarGlyph(QStringLiteral("SummaryButton")));

    auto* historySource = new QToolBar(tr("Browsed pages"), this);
    historySource->setObjectName(QStringLiteral("ToolbarHistory"));
    // The history leads back to a page by handing over a link text, which takes the same path as a
    // link followed from a target, including a change of book.
    history_ = new PageHistory(historySource, [this](const QString& link) {
        if (!closing_) FollowBookLink(link);
    });
    history_->AddStepCommands(previousAction_, nextAction_);
    history_->AddStepCommands(previousButton, nextButton);
    connect(previousAction_, &QAction::triggered, this, [this] { history_->Previous(); });
    connect(nextAction_, &QAction::triggered, this, [this] { history_->Next(); });

    docks_ = std::make_unique<widgets::docks::ReaderDocks>();
    // The text in the combo's edit field is parked in a dynamic property while the toolbars are
    // rebuilt, and OnRecreated puts it back with the history locked around the write.
    docks_->OnRecreating = [this] { HistoryCombo()->setProperty("savedText", HistoryCombo()->currentText()); };
    docks_->OnRecreated = [this] {
        history_->SetLocked(true);
        HistoryCombo()->setEditText(HistoryCombo()->property("savedText").toString());
        history_->SetLocked(false);
    };
    docks_->installTopDock(this, dock, fileSource, historySource);
    // From here on these dock toolbars are the ones shown and hidden, not the plain source
    // toolbars they were made from.
    fileBar_ = docks_->FileToolbar();
    historyBar_ = docks_->HistoryToolbar();
    // Hidden until SetWindowLayout decides. ShowInNewWindow never calls that method, so this is
    // the state such a window starts with.
    historyBar_->hide();
    layout->addWidget(panel_);

    QWidget* preview = view_->widget();
    preview->setObjectName(QStringLiteral("Preview"));
    layout->addWidget(preview, 1);
    view_->OnPageChanged = [this] { PageChanged(); };
    view_->OnDoLink = [this](const LinkEvent& event) { PreviewDoLink(event); };
    view_->OnOpenExternal = [this](const QString& target) { host_.LinkShell().open(target); };
    // The main set is borrowed, not owned. Only ownSet_ may ever be emptied by this window.
    view_->setBook(&host_.MainSet());
    view_->setReadOnly(true);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(statusBar_);

    setWindowTitle(QStringLiteral("Vexo"));
    (new TZdLanguager(this))->setLocalizationString(WindowBlock(objectName()));
    // This is also the size kept by a first layout whose width is kKeep.
    resize(host_.MainSize());
}

QString TFseparato::ShownBook() const {
    engine::TAEHset* set = view_->Editor().LinkedAEHset();
    return set ? set->AEHFileName() : QString();
}

int TFseparato::MainPage() const {
    return view_->mainPage();
}

void TFseparato::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (closing_) return;
    if (!engine::DisplayIsLowColour()) docks_->setBackground(DockBackground());
}

void TFseparato::SetFlags(Qt::WindowFlags flags) {
    // Returning early for equal flags spares a shown window a needless hide and show.
    if (windowFlags() == flags) return;
    // Changing the flags hides a shown window; it comes back where it was.
    const bool shown = isVisible();
    const QPoint place = pos();
    setWindowFlags(flags);
    move(place);
    if (shown) show();
}

// SecondaryWindows calls this before ShowTarget, while a new window is still hidden. ShowTarget
// may then override parts of it, such as the panel and, for a pop-up, the menu.
void TFseparato::SetWindowLayout(const std::optional<QByteArray>& stream, const QString& name) {
    if (closing_) return;
    windowName_ = name;
    resizable_ = true;
    const std::optional<WindowLayoutRecord> record = stream ? WindowLayoutRecord::FromStream(*stream) : std::nullopt;
    // Without a usable record the window is resizable, has the main window's size and shows every
    // bar. It stays where it is.
    if (!record) {
        panel_->show();
        historyBar_->show();
        statusBar_->show();
        fileBar_->show();
        menuBar_->show();
        ApplyResizable(host_.MainSize());
        return;
    }
    layout_ = *record;
    // Left alone decides for the pair: if it is kKeep, Top is ignored too. Width decides for
    // Height in the same way.
    if (layout_.Left() != WindowLayoutRecord::kKeep) move(layout_.Left(), layout_.Top());
    QSize size = this->size();
    if (layout_.Width() != WindowLayoutRecord::kKeep) size = QSize(layout_.Width(), layout_.Height());
    resizable_ = layout_.Resizable();
    ApplyResizable(size);
    if (layout_.Maximised()) setWindowState(windowState() | Qt::WindowMaximized);
    // The panel holds both toolbars, so it is needed as soon as one of them is wanted and would be
    // an empty strip with neither.
    panel_->setVisible(layout_.HistoryToolbar() || layout_.MainToolbar());
    historyBar_->setVisible(layout_.HistoryToolbar());
    // A frameless window is a pop-up whose menu ShowTarget has hidden, and it stays hidden
    // whatever the layout says.
    if (!(windowFlags() & Qt::FramelessWindowHint)) menuBar_->setVisible(layout_.Menu());
    statusBar_->setVisible(layout_.StatusBar());
    fileBar_->setVisible(layout_.MainToolbar());
}

void TFseparato::ApplyResizable(QSize size) {
    if (resizable_) {
        // Lifts the limits that an earlier setFixedSize left on a reused window; otherwise resize
        // would be held to the old size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(size);
    } else {
        // The user can neither resize nor maximise it.
        setFixedSize(size);
    }
    // A pop-up keeps its tool window flags; the title bar hints below would give it a frame's
    // buttons.
    if (windowType() == Qt::Tool) return;
    // CustomizeWindowHint turns off the default title bar hints, so each wanted button has to be
    // named here and the maximise button can be left out.
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    flags.setFlag(Qt::WindowMaximizeButtonHint, resizable_);
    SetFlags(flags);
}

void TFseparato::HideToolbarPanel() {
    panel_->hide();
}

QWidget* TFseparato::FindFrame(const QString& name) {
    // Frame names are compared without regard to case; a window's own name exactly.
    if (showMode_ != FullWindow && !windowName_.isEmpty() && windowName_ == name) return this;
    return std::as_const(Preview()).FindFrameByName(name.toLatin1());
}

void TFseparato::PlaceBeside(const QRect& boxOnScreen) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    const QRect place = PlaceBesideBox(boxOnScreen.topLeft(), size(), screenSize);
    move(place.topLeft());
    if (place.height() != height()) {
        // A window fixed by ApplyResizable has its minimum height equal to its height and would
        // refuse to shrink. Fixed at 900 on a 768 screen, its minimum drops to 768 before the
        // resize.
        setMinimumHeight(qMin(minimumHeight(), place.height()));
        resize(width(), place.height());
    }
}

// Chooses between the two sets: the main window's book is shown from the main set, any other is
// loaded into ownSet_. On false the view has already been cleared, and callers stop before
// choosing a page.
bool TFseparato::ShowBook(const QString& path) {
    // A view with no set starts from the main one, so that ShownBook has a name to compare.
    if (!view_->Editor().LinkedAEHset()) view_->setBook(&host_.MainSet());
    if (sameBookName(path, ShownBook())) return true;
    if (!sameBookName(path, host_.MainSet().AEHFileName())) {
        // The view may be showing ownSet_ itself, so it drops its pages before that set changes
        // book.
        view_->clear();
        ownSet_->SetAEHFileName(path);
        // Success is judged by the name the set reports afterwards: if it is not the requested
        // path, the switch failed.
        if (!sameBookName(ownSet_->AEHFileName(), path)) {
            engine::ShowInformation(kSwitchFailed);
            return false;
        }
        view_->setBook(ownSet_.get());
    } else {
        view_->clear();
        view_->setBook(&host_.MainSet());
        // Emptied only now that the view has moved to the main set; earlier, the view could still
        // refer to these objects.
        ownSet_->ClearObjects();
    }
    return true;
}

void TFseparato::BringToFront() {
    // Shown or raised where it stands.
    const QPoint place = pos();
    show();
    raise();
    move(place);
}

// Returns true on every path, including a closing window, a null target and a book that could not
// be shown, so the result does not report success.
bool TFseparato::ShowTarget(QWidget* frame, engine::TAEHoggetto* target, int anchor, int mode, int frameDisplay) {
    if (closing_) return true;
    // InFrame leaves showMode_ alone: a pop-up that gets a target in one of its frames is still a
    // pop-up and still closes like one.
    if (mode != InFrame) {
        showMode_ = mode;
        if (mode == FullWindow) resize(host_.MainSize());
        // This comes after SetWindowLayout and so overrides the panel visibility chosen there.
        if (mode == NamedWindow || mode == Popup) panel_->hide();
        if (mode == Popup) {
            menuBar_->hide();
            SetFlags(Qt::Tool | Qt::FramelessWindowHint);
            // Clicks land on child widgets of the view rather than on this window, so the filter
            // sits on the whole application. closeEvent and the destructor take it off again.
            qApp->installEventFilter(this);
        }
    }
    if (frameDisplay == 0) view_->setShowNested(false);
    if (frameDisplay == 1) view_->setShowNested(true);
    if (!target) return true;
    auto* inFrame = qobject_cast<render::frames::TAEHFrame*>(frame);
    // The whole window is used when there is no frame, when the window itself was passed as the
    // frame, or for any mode other than InFrame.
    if (!inFrame || mode != InFrame) {
        if (target->Kind() == 0) {
            const QPoint place = pos();
            if (!ShowBook(target->Set() ? target->Set()->AEHFileName() : QString())) return true;
            // Only the page number carries over, since the window may have loaded the book into
            // its own set, where the page is a different object from target. The anchor follows
            // once its page is in place.
            view_->setMainPage(target->Index());
            view_->scrollToAnchor(anchor);
            BringToFront();
            move(place);
        } else if (target->Kind() == 1) {
            if (target->Subtype() == kBookLinkText) {
                FollowBookLink(platform::text::decodeCp1252(target->GetTitle()));
                BringToFront();
            } else {
                // Any other text goes to the shell, which leaves this window with nothing to show,
                // so it closes itself.
                host_.LinkShell().open(platform::text::decodeCp1252(target->GetTitle()));
                CloseLater();
            }
        }
        return true;
    }
    if (!ShowBook(target->Set() ? target->Set()->AEHFileName() : QString())) return true;
    Preview().ShowObjectInFrame(inFrame, target, anchor, frameDisplay == 1 ? 1 : 0);
    BringToFront();
    return true;
}

void TFseparato::FollowBookLink(const QString& link) {
    engine::TAEHset* set = view_->Editor().LinkedAEHset();
    // The -2 passed in is the page value that the end of this method reads as the cover. A page of
    // 0 or more is shown, and other negative values leave the page as it is.
    const engine::BookLink target = (set ? set : &host_.MainSet())->ParseBookLink(link, -2);
    if (!target.namesOpenBook) {
        if (target.file.isEmpty()) {
            view_->clear();
            return;
        }
        // A link to a book that is not there does nothing.
        if (!QFileInfo(target.file).isFile() || !ShowBook(target.file)) return;
    }
    if (target.page >= 0)
        view_->setMainPage(target.page);
    else if (target.page == -2)
        view_->showCover();
}

QRect TFseparato::BoxOnScreen(quint64 boxId) const {
    return view_->boxOnScreen(boxId);
}

void TFseparato::PreviewDoLink(const LinkEvent& raised) {
    if (closing_ || !raised.link) return;
    if (showMode_ == Popup) {
        // A pop-up hands its links to the main window and goes.
        host_.MainDoLink(raised);
        CloseLater();
        return;
    }
    const int kind = raised.link->Kind();
    // Kinds the main window would call unsupported are ignored here without a word.
    if (kind != 0 && kind != 1 && kind != 2 && kind != 3 && kind != 10 && kind != 11) return;
    if (kind == 3 || (kind == 1 && isProgramLinkText(*raised.link))) {
        host_.MainDoLink(raised);
        return;
    }
    engine::TAEHset* set = view_->Editor().LinkedAEHset();
    if (!set) return;
    // The copy marks the link as raised outside the main window and read-only. The branches above
    // pass the event on unchanged.
    LinkEvent event = raised;
    event.inMainWindow = false;
    event.readOnly = true;
    QWidget* preview = view_->widget();
    // A disabled preview takes no mouse or key input, so it cannot raise a second link if
    // dispatching runs an event loop. It is enabled again before CarryOut, which may close the
    // window and disable the view for good.
    preview->setEnabled(false);
    LinkDispatcher dispatcher(*set, host_.LinkShell());
    const LinkAction action = dispatcher.Dispatch(event);
    preview->setEnabled(true);
    CarryOut(action, event);
}

// Page and book changes are made here. Whatever concerns other windows goes to the host, along
// with the clicked box's place on the screen, which has to be asked of this window's view. Other
// action types are dropped.
void TFseparato::CarryOut(const LinkAction& action, const LinkEvent& event) {
    using Type = LinkAction::Type;
    switch (action.type) {
        case Type::ShowPage:
        case Type::SetMainPage:
            view_->setMainPage(action.page);
            view_->scrollToAnchor(action.anchor);
            break;
        case Type::OpenBook:
            if (ShowBook(action.file)) view_->showCover();
            break;
        case Type::FollowBookLink:
            FollowBookLink(action.text);
            break;
        case Type::HideMain:
            // Hiding with anchor -2 closes the window it was raised in.
            close();
            break;
        case Type::ShowInNamedFrame:
        case Type::ShowInNamedWindow:
        case Type::ShowInNewWindow:
        case Type::ShowPopup:
        case Type::CloseWindow:
        case Type::KeywordSearch:
        case Type::ScrollMain:
            host_.WindowAction(action, event, BoxOnScreen(event.boxId));
            break;
        default:
            break;
    }
}

void TFseparato::PageChanged() {
    if (closing_) return;
    const int page = view_->mainPage();
    if (page < 0) return;
    engine::TAEHset* set = view_->Editor().LinkedAEHset();
    if (!set) return;
    // A page with no object in the set leaves the old title, but the history is still told.
    if (engine::TAEHoggetto* shown = set->GetObject(0, page))
        setWindowTitle(platform::text::decodeCp1252(shown->GetTitle()));
    history_->PageShown(set->AEHFileName(), page, view_->showingTemporaryView());
}

QComboBox* TFseparato::HistoryCombo() const {
    return history_->Combo();
}

// The main set's name is stored even if this window shows its own set; RestoreBook sorts that out.
void TFseparato::RememberBook() {
    rememberedBook_ = host_.MainSet().AEHFileName();
    rememberedPage_ = view_->mainPage();
}

// Say the window shows page 12 of book A from the main set, which then loads B: A is loaded into
// ownSet_ and page 12 shown again. A window on its own set is not affected, and neither is one
// whose book was merely reloaded.
void TFseparato::RestoreBook() {
    if (closing_ || view_->Editor().LinkedAEHset() != &host_.MainSet()) return;
    if (sameBookName(host_.MainSet().AEHFileName(), rememberedBook_)) return;
    view_->clear();
    if (rememberedBook_.isEmpty()) return;
    const QString book = rememberedBook_;
    rememberedBook_.clear();
    ownSet_->SetAEHFileName(book);
    if (!sameBookName(ownSet_->AEHFileName(), book)) return;
    view_->setBook(ownSet_.get());
    view_->setMainPage(rememberedPage_);
}

// The close is queued so that the handler asking for it can finish first. closeQueued_ lets a
// click, a followed link and a loss of focus together post a single close.
void TFseparato::CloseLater() {
    if (closeQueued_ || closing_) return;
    closeQueued_ = true;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TFseparato::event(QEvent* event) {
    if (closing_) return QWidget::event(event);
    switch (event->type()) {
        case QEvent::WindowDeactivate:
            // A pop-up goes once another window takes the focus.
            if (showMode_ == Popup) CloseLater();
            break;
        case QEvent::StatusTip:
            if (ShowHintInStatusBar(event, statusBar_)) return true;
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool TFseparato::eventFilter(QObject* watched, QEvent* event) {
    // A click on a pop-up's pages closes it, after the link the click may have raised is
    // followed: the close is queued behind that link.
    if (showMode_ == Popup && !closing_ && event->type() == QEvent::MouseButtonRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == view_->widget() || view_->widget()->isAncestorOf(widget))) {
            QPointer<TFseparato> self = this;
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self) self->CloseLater();
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFseparato::closeEvent(QCloseEvent* event) {
    // A repeated close is accepted without a second notice, so the host hears of each window once.
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    qApp->removeEventFilter(this);
    // The view must let go of its set before ownSet_ is emptied, as in the destructor.
    view_->setBook(nullptr);
    view_->widget()->setEnabled(false);
    ownSet_->ClearObjects();
    view_->clear();
    // The main window frees this window from the event loop; it is told the id only.
    SecondaryHost* host = &host_;
    const quint64 id = id_;
    // Qt drops the queued call if its context object is destroyed first, so the parent widget is
    // used as the context where there is one.
    QObject* context = parentWidget() ? static_cast<QObject*>(parentWidget()) : qApp;
    QMetaObject::invokeMethod(
        context, [host, id] { host->WindowClosed(id); }, Qt::QueuedConnection);
    event->accept();
}

// --- the open windows

SecondaryWindows::~SecondaryWindows() {
    // A window already destroyed by its parent has left a null QPointer, and deleting null does
    // nothing. Deleting directly bypasses closeEvent, so no closing notice is posted.
    for (auto& [id, window] : windows_) delete window.data();
}

TFseparato* SecondaryWindows::Create() {
    // Ids are not reused, so a late closing notice cannot hit a newer window.
    const quint64 id = nextId_++;
    auto* window = new TFseparato(host_, id, owner_);
    windows_[id] = window;
    return window;
}

// Returns a snapshot, so callers may close or create windows while walking it. A window that has
// closed but is still waiting to be freed is left out; the order follows the rising ids.
std::vector<TFseparato*> SecondaryWindows::Windows() const {
    std::vector<TFseparato*> open;
    for (const auto& [id, window] : windows_) {
        if (window && !window->Closing()) open.push_back(window);
    }
    return open;
}

TFseparato* SecondaryWindows::FindByName(const QString& name) const {
    if (name == kNewWindow || name == kPopupWindow) return nullptr;
    for (TFseparato* window : Windows()) {
        if (window->WindowName().compare(name, Qt::CaseInsensitive) == 0) return window;
    }
    return nullptr;
}

std::pair<TFseparato*, QWidget*> SecondaryWindows::FindFrame(const QString& name) const {
    for (TFseparato* window : Windows()) {
        if (QWidget* frame = window->FindFrame(name)) return {window, frame};
    }
    return {nullptr, nullptr};
}

void SecondaryWindows::CarryOut(const LinkAction& action, const LinkEvent& event, const QRect& boxOnScreen) {
    using Type = LinkAction::Type;
    const int frameDisplay = action.frameFlag ? 1 : 0;
    switch (action.type) {
        case Type::ShowInNamedFrame: {
            auto [window, frame] = FindFrame(action.name);
            if (window) {
                window->ShowTarget(frame, action.object, action.anchor, TFseparato::InFrame, frameDisplay);
                return;
            }
            // No window or frame has the name, so a new window takes it. The next action for the
            // same frame name then finds that window through FindFrame.
            window = Create();
            window->SetWindowLayout(std::nullopt, action.name);
            window->ShowTarget(nullptr, action.object, action.anchor, TFseparato::NamedWindow, frameDisplay);
            return;
        }
        case Type::ShowInNamedWindow: {
            TFseparato* window = FindByName(action.name);
            if (!window) window = Create();
            window->HideToolbarPanel();
            // A reused window gets the layout of the link now clicked, so its place and size may
            // change.
            window->SetWindowLayout(StoredLayout(event), action.name);
            window->ShowTarget(nullptr, action.object, action.anchor, TFseparato::NamedWindow, frameDisplay);
            return;
        }
        case Type::ShowInNewWindow:
            Create()->ShowTarget(nullptr, action.object, action.anchor, TFseparato::FullWindow, frameDisplay);
            return;
        case Type::ShowPopup: {
            TFseparato* window = Create();
            window->SetWindowLayout(StoredLayout(event), action.name);
            // The layout comes first because the placing needs the final size, and placing
            // overrides the layout's own position. ShowTarget comes last, so the pop-up first
            // appears where it belongs.
            window->PlaceBeside(boxOnScreen);
            window->ShowTarget(nullptr, action.object, action.anchor, TFseparato::Popup, frameDisplay);
            return;
        }
        case Type::CloseWindow:
            if (TFseparato* window = FindByName(action.name)) window->close();
            return;
        default:
            return;
    }
}

// The entry goes before the window does, and an unknown id is ignored. deleteLater leaves the
// freeing to the event loop.
void SecondaryWindows::Closed(quint64 windowId) {
    const auto found = windows_.find(windowId);
    if (found == windows_.end()) return;
    QPointer<TFseparato> window = found->second;
    windows_.erase(found);
    if (window) window->deleteLater();
}

void SecondaryWindows::RememberBooks() {
    for (TFseparato* window : Windows()) window->RememberBook();
}

void SecondaryWindows::RestoreBooks() {
    for (TFseparato* window : Windows()) window->RestoreBook();
}

}  // namespace readerapp
