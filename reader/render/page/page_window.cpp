/*
 * Shows one document page in a scrolling window. Loading picks a working copy, has it create its
 * controls with this window as their host, and takes the text box from the book that results; the
 * box is then moved against the scroll bars. Controls report anchors, start links and nested frame
 * sets here, and jumps, link following and frame lookup read those lists. Unloading frees the copy
 * or its control first and empties the lists afterwards, so a load over a shown page always passes
 * through it. Searching is a sequence of its own: begin, optionally place the start, then find
 * once.
 */
#include "reader/render/page/page_window.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/util/messages.h"
#include "reader/render/page/control_factory.h"
#include "reader/render/objects/floating.h"
#include "reader/render/objects/visual.h"
#include "reader/render/page/page_book.h"
#include "reader/render/richtext/aeh_box.h"
#include "reader/render/richtext/font_map.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <atomic>

namespace render {

namespace L = engine::layout;

namespace {
// Counting starts at 1, so 0 is not handed out as a page id.
std::atomic<quint64> nextPageId{1};
// A starting range only: SetScrollRanges replaces it with one derived from the content's size.
constexpr int InitialVerticalRange = 1024;
}  // namespace

// Tiles are aligned to `origin` and not to the clip, so a partial repaint continues the pattern
// already on screen.
void PaintPageBackground(QPainter& painter, const QRect& clip, const QImage& picture, bool pictureOpaque,
                         quint32 colour, QPoint origin) {
    if (picture.isNull()) {
        painter.fillRect(clip, EbookColour(colour));
        return;
    }
    // A picture with transparent parts needs the colour beneath it; an opaque one covers the whole
    // clip, so the fill is saved.
    if (!pictureOpaque) {
        painter.fillRect(clip, EbookColour(colour));
    }
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    // Rounds down to a multiple of `step`, below zero too, where C++'s % keeps the sign. With v =
    // -5 and step = 4 the inner sum gives 3 and the result is -8; plain v - v % step would give -4
    // and leave a gap before the first tile.
    const auto floorTo = [](int v, int step) { return v >= 0 ? v - v % step : v - ((v % step) + step) % step; };
    // The first tile starts at or before the clip's edge: with origin 0, clip top 130 and a
    // picture 50 high, it starts at 100.
    const int top = origin.y() + floorTo(clip.top() - origin.y(), h);
    const int left = origin.x() + floorTo(clip.left() - origin.x(), w);
    // QRect's bottom and right are the last pixels inside it, hence <= in both loops.
    for (int y = top; y <= clip.bottom(); y += h) {
        for (int x = left; x <= clip.right(); x += w) {
            painter.drawImage(x, y, picture);
        }
    }
}

// --- TAEHsfondo

TAEHsfondo::TAEHsfondo(QWidget* parent, std::shared_ptr<const QImage> picture, bool pictureOpaque, quint32 colour)
    : QWidget(parent), picture_(std::move(picture)), opaque_(pictureOpaque), colour_(colour) {}

void TAEHsfondo::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintPageBackground(painter, event->rect(), picture_ ? *picture_ : QImage(), opaque_, colour_);
}

// --- TAEHpage

TAEHpage::TAEHpage(QWidget* parent) : QAbstractScrollArea(parent), id_(nextPageId++) {
    verticalScrollBar()->setRange(0, InitialVerticalRange);
    verticalScrollBar()->setSingleStep(ScrollStep);
    horizontalScrollBar()->setSingleStep(ScrollStep);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);
    setScrollBarsShown(true);
}

TAEHpage::~TAEHpage() {
    // The frame set may be going away around the window: it is not asked for anything.
    unload(false);
}

// A frame set given directly wins; otherwise the nearest ancestor that is one is used. A window
// standing alone gets null, so callers must check.
PageFrameSet* TAEHpage::GetFrameSet() const {
    if (frameSet_) {
        return frameSet_;
    }
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frameSet = dynamic_cast<PageFrameSet*>(w)) {
            return frameSet;
        }
    }
    return nullptr;
}

// There are three cases: a registered page is shown through a display copy this window owns, an
// unregistered one is shown itself and stays its owner's, and null gives a newly made page. Only
// the first sets `pageObject_` and `pageNumber_`.
void TAEHpage::LoadPage(engine::TAEHoggetto* page) {
    if (workingCopy_) {
        UnloadPage();
    }
    // unload raises this as well, so replacing a shown page advances it by two and filling an
    // empty window by one.
    ++generation_;
    PageFrameSet* frameSet = GetFrameSet();
    if (frameSet) {
        number_ = frameSet->PageRegistry().Add(this);
    }
    saved_ = false;
    modified_ = false;
    if (page && page->IsRegistered()) {
        ownedCopy_ = page->MakeDisplayCopy(false, dynamic_cast<QObject*>(frameSet), nullptr);
        workingCopy_ = ownedCopy_.get();
        pageObject_ = page;
        pageNumber_ = page->Index();
        generated_ = false;
    } else {
        if (page) {
            // An object that is not a text leaves `workingCopy_` null; no controls are then made
            // and the window stays without a box.
            workingCopy_ = dynamic_cast<engine::TAEHtesto*>(page);
        } else {
            engine::TAEHset* set = frameSet ? frameSet->DocumentSet() : nullptr;
            generatedPage_ = set ? set->NewObject(0) : engine::MakeObjectOfKind(0);
            if (!set) {
                generatedPage_->InitDefaults();
            }
            workingCopy_ = dynamic_cast<engine::TAEHtesto*>(generatedPage_.get());
        }
        pageObject_ = nullptr;
        pageNumber_ = -1;
        generated_ = true;
    }
    if (workingCopy_) {
        // The control makers must be registered before CreateControl needs them. `book_` is tested
        // afterwards because it is set on the way through that call, and the box can only be
        // reached through it.
        RegisterRenderControls();
        if (workingCopy_->CreateControl(*this) && book_) {
            box_ = book_->Box();
        }
    }
    // Read-only and frames-only are settings of the window that outlive a page, so each new box
    // has to be given them again.
    if (box_) {
        box_->SetReadOnly(readOnly_);
        box_->setAttribute(Qt::WA_TransparentForMouseEvents, framesOnly_);
        box_->setVisible(!framesOnly_);
        placeContent();
    }
    // This has to follow CreateControl, since the start links are registered by the controls it
    // makes.
    FollowStartLinks();
    // A background lasts until the next load, so ShowBackground has to be called after LoadPage
    // and not before it.
    delete background_.data();
    applyScrollMode();
    viewport()->update();
}

void TAEHpage::LoadOwnedPage(std::unique_ptr<engine::TAEHtesto> page) {
    if (!page) {
        LoadPage(nullptr);
        return;
    }
    engine::TAEHtesto* shown = page.get();
    LoadPage(shown);  // unregistered: shown as it is, generated
    // Ownership is stored only now because LoadPage may first unload the previous page, which
    // resets `ownedCopy_`; stored earlier, the new page would be freed before it was shown. From
    // here on unload frees it.
    ownedCopy_ = std::move(page);
}

void TAEHpage::ShowBackground(engine::TAEHoggetto* page) {
    if (!page) {
        return;
    }
    engine::TAEHset* set = page->Set();
    const qint32 index = page->Record().int32At(L::page::Picture);
    // Without a set, with a negative index or with no such image, the picture stays empty and the
    // background is painted in the page's plain colour.
    engine::TAEHoggetto* image =
        set && index >= 0 ? set->GetObject(engine::kindNumber(engine::TOggettiHel::immagine), index) : nullptr;
    const std::shared_ptr<engine::TAEHpicture> picture = image ? image->GetPicture() : nullptr;
    auto shared = std::make_shared<const QImage>(picture ? picture->Image() : QImage());
    delete background_.data();
    background_ = new TAEHsfondo(viewport(), shared, picture && picture->IsOpaque(),
                                 static_cast<quint32>(page->Record().int32At(L::page::Background)));
    // The background is in no layout, so resizeEvent repeats this sizing. A child added to a
    // visible parent stays hidden until show is called.
    background_->setGeometry(viewport()->rect());
    background_->show();
    background_->update();
}

void TAEHpage::UnloadPage() {
    unload(true);
}

void TAEHpage::unload(bool emptyUndoList) {
    // The search goes first because its cursors hold plain pointers to boxes that are freed below.
    search_.reset();
    if (workingCopy_) {
        // The content control (and with it the box) goes with the working copy's control;
        // the sub-texts of a registered page's copy go with the copy.
        if (ownedCopy_) {
            ownedCopy_.reset();
        } else {
            // Without an owned copy the object belongs to the caller or to `generatedPage_`, so
            // only its control is freed here.
            workingCopy_->FreeControl();
        }
    }
    generatedPage_.reset();
    // The pointer is already null if the box went with its control; this frees one that did not.
    delete box_.data();
    book_ = nullptr;
    workingCopy_ = nullptr;
    // The undo list belongs to the document set, so unloading one page also drops the records made
    // for its other pages. When the flag is false the frame set is not even looked up.
    if (PageFrameSet* frameSet = emptyUndoList ? GetFrameSet() : nullptr) {
        if (engine::TAEHset* set = frameSet->DocumentSet()) {
            set->UndoList().Clear();
        }
    }
    pageObject_ = nullptr;
    pageNumber_ = -1;
    controls_.Clear();
    anchors_.clear();
    startLinks_.clear();
    ++generation_;
}

void TAEHpage::FollowStartLinks() {
    PageFrameSet* frameSet = GetFrameSet();
    if (!frameSet || !frameSet->ActivePreview()) {
        return;
    }
    // The frame set queues each as a request by ids, so a page replaced in between is not
    // touched when the requests run.
    const std::vector<Entry> links = startLinks_;
    // The loop walks a copy, so following a link may change `startLinks_` without disturbing it.
    // Controls destroyed meanwhile read as null and are passed over.
    for (const Entry& entry : links) {
        if (auto* control = qobject_cast<TMyyVisual*>(entry.control.data()); control && control->Object()) {
            frameSet->FollowLink(this, control->Object());
        }
    }
}

bool TAEHpage::JumpToAnchor(int n) {
    // RegisterAnchor stores -1 for names without a number; refusing negative numbers keeps those
    // anchors from being matched.
    if (n < 0) {
        return false;
    }
    for (const Entry& entry : anchors_) {
        if (!entry.control || entry.value != n) {
            continue;
        }
        // The anchor may sit in a table cell, so its position is asked of the box that directly
        // holds it. Entries that cannot be placed are skipped, and a later anchor with the same
        // number still gets its turn.
        auto* holder = qobject_cast<TAEHbox*>(entry.control->parentWidget());
        if (!holder) {
            continue;
        }
        const TAEHposition at = holder->ObjectPosition(entry.control);
        if (!at.valid()) {
            continue;
        }
        // Equal start and end make an empty selection, which puts the caret at the anchor.
        holder->UpdateSelection(at.paragraphIndex, at.charIndex, at.paragraphIndex, at.charIndex);
        const QPoint topLeft = holder == box_ || !box_ ? QPoint(at.left, at.top)
                                                       : holder->mapTo(box_.data(), QPoint(at.left, at.top));
        EnsureVisible(QRect(topLeft, QSize(3, std::max(at.height, 1))));
        return true;
    }
    if (!readOnly_) {
        engine::ShowWarning(QStringLiteral("Anchor not found: a") + QString::number(n));
    }
    return false;
}

void TAEHpage::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) {
        return;
    }
    readOnly_ = readOnly;
    if (box_) {
        box_->SetReadOnly(readOnly);
    }
    applyScrollMode();
}

void TAEHpage::SetAnimated(bool animated) {
    if (animated == animated_) {
        return;
    }
    animated_ = animated;
    if (box_) {
        box_->SetAnimated(animated);
    }
}

void TAEHpage::SetShowFramesOnly(bool on) {
    framesOnly_ = on;
    if (on) {
        setFrameShape(QFrame::NoFrame);
        verticalScrollBar()->setRange(0, 0);
        SetReadOnly(true);
        // SetReadOnly returns early if the window was read-only already, so the box is told
        // directly.
        if (box_) {
            box_->SetReadOnly(true);
        }
    }
    // Clicks go to the window, which reports the frame clicked. The page's text is not
    // shown: the frame behind the window shows through with its name.
    if (box_) {
        box_->setAttribute(Qt::WA_TransparentForMouseEvents, on);
        box_->setVisible(!on);
    }
    // Without this the viewport would fill itself and hide the frame behind; paintEvent leaves out
    // its own fill for the same reason.
    viewport()->setAutoFillBackground(!on);
    applyScrollMode();
    viewport()->update();
}

void TAEHpage::SetScrollMode(int mode) {
    if (mode == scrollMode_) {
        return;
    }
    scrollMode_ = mode;
    applyScrollMode();
}

// The first matching case decides: frames-only hides the bars, an editable page allows them
// whatever the mode, and only a read-only page follows the mode. A mode outside 0 to 3 leaves the
// policy as it was.
void TAEHpage::applyScrollMode() {
    if (framesOnly_) {
        setScrollBarsShown(false);  // the text is not shown: nothing to scroll
    } else if (!readOnly_) {
        setScrollBarsShown(true);
    } else if (scrollMode_ == 0 || scrollMode_ == 1) {
        setScrollBarsShown(false);
    } else if (scrollMode_ == 2 || scrollMode_ == 3) {
        setScrollBarsShown(true);
    }
}

// Shown scroll bars appear only while there is something to scroll: a page whose text
// fits the window shows none, and its text keeps the whole width.
void TAEHpage::setScrollBarsShown(bool shown) {
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
}

// --- registries

namespace {
template <typename List>
void removeControl(List& list, QWidget* control) {
    // Entries whose control has been destroyed are swept out as well, so the lists shed them at
    // each add or remove.
    std::erase_if(list, [control](const auto& entry) { return !entry.control || entry.control == control; });
}
}  // namespace

void TAEHpage::AddAnchor(QWidget* control, int anchorNumber) {
    // Removing first keeps one entry per control; registering it again replaces its number and
    // moves it to the end.
    removeControl(anchors_, control);
    anchors_.push_back({control, anchorNumber});
}

void TAEHpage::RemoveAnchor(QWidget* control) {
    removeControl(anchors_, control);
}

void TAEHpage::AddStartLink(QWidget* control) {
    removeControl(startLinks_, control);
    startLinks_.push_back({control, 0});
}

void TAEHpage::RemoveStartLink(QWidget* control) {
    removeControl(startLinks_, control);
}

void TAEHpage::AddNestedFrameSet(QWidget* frameSet) {
    RemoveNestedFrameSet(frameSet);
    nested_.emplace_back(frameSet);
}

void TAEHpage::RemoveNestedFrameSet(QWidget* frameSet) {
    std::erase_if(nested_, [frameSet](const QPointer<QWidget>& w) { return !w || w == frameSet; });
}

QWidget* TAEHpage::FindFrameInNested(const QString& name) const {
    for (const QPointer<QWidget>& w : nested_) {
        // An independent frame holds its frame set.
        auto* floating = qobject_cast<TMyyFloating*>(w.data());
        // Both casts give null for a destroyed widget, so dead entries are passed over. The first
        // nested frame set that knows the name wins, in order of registration.
        if (auto* frameSet = dynamic_cast<PageFrameSet*>(floating ? floating->Nested() : w.data())) {
            if (QWidget* frame = frameSet->FindFrameByName(name)) {
                return frame;
            }
        }
    }
    return nullptr;
}

void TAEHpage::RegisterStartupLink(TMyyVisual* control) {
    AddStartLink(control);
}

void TAEHpage::RegisterAnchor(TMyyVisual* control) {
    const engine::TAEHoggetto* object = control->Object();
    // The "name" field is preferred and the title stands in only if the field is absent. One
    // leading letter a is dropped, so "a12" and "12" both give 12, while "top" does not convert
    // and is stored as -1.
    QByteArray title = object ? object->GetField("name").value_or(object->GetTitle()).trimmed() : QByteArray();
    if (title.startsWith('a') || title.startsWith('A')) {
        title.remove(0, 1);
    }
    bool ok = false;
    const int number = title.toInt(&ok);
    AddAnchor(control, ok ? number : -1);
}

void TAEHpage::RegisterFloating(TMyyFloating* control) {
    AddNestedFrameSet(control);
}

void TAEHpage::Unregister(TMyyVisual* control) {
    // The control is taken from all three lists without asking its type; removing one that is not
    // listed changes nothing.
    RemoveAnchor(control);
    RemoveStartLink(control);
    RemoveNestedFrameSet(control);
}

// --- search

void TAEHpage::BeginSearch() {
    search_.reset();
    if (!box_) {
        return;
    }
    const PageFrameSet* frameSet = GetFrameSet();
    // The options are read once, here; changing them later does not affect a search already begun.
    search_ = std::make_unique<PageSearch>(box_.data(), book_, frameSet ? frameSet->CurrentSearchOptions()
                                                                        : SearchOptions{});
}

void TAEHpage::StartAfterSelection(TAEHbox* box, TextPosition, TextPosition selEnd) {
    if (search_) {
        search_->StartAfterSelection(box, selEnd);
    }
}

bool TAEHpage::FindText(const QString& text) {
    if (!search_) {
        return false;
    }
    const bool found = search_->FindText(text);
    // The box has to be read before the search is reset. Each FindText uses up the search, so the
    // next one needs BeginSearch again.
    lastHit_ = found ? search_->LastBox() : nullptr;
    search_.reset();
    return found;
}

// --- what the box asks

int TAEHpage::ClientWidth() const {
    return viewport()->width();
}

int TAEHpage::ClientHeight() const {
    return viewport()->height();
}

QPoint TAEHpage::ScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TAEHpage::ScrollBy(int dx, int dy) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void TAEHpage::SetScrollRanges(int horizontal, int vertical) {
    // The range is what lies beyond the window: content 1000 wide in a window of 600 gives 0 to
    // 400, and content that fits gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, horizontal - ClientWidth()));
    verticalScrollBar()->setRange(0, std::max(0, vertical - ClientHeight()));
    horizontalScrollBar()->setPageStep(std::max(ClientWidth(), 1));
    verticalScrollBar()->setPageStep(std::max(ClientHeight(), 1));
}

// Scrolls by the least amount that brings the rectangle in. With y = 0, a height of 600 and a
// bottom at 650, y becomes 51, so rows 51 to 650 show. The scroll bars clamp the result, so their
// ranges must already cover the content.
void TAEHpage::EnsureVisible(const QRect& rect) {
    const QPoint at = ScrollPosition();
    int x = at.x();
    int y = at.y();
    if (rect.left() < x) {
        x = rect.left();
    } else if (rect.right() >= x + ClientWidth()) {
        x = rect.right() - ClientWidth() + 1;
    }
    if (rect.top() < y) {
        y = rect.top();
    } else if (rect.bottom() >= y + ClientHeight()) {
        y = rect.bottom() - ClientHeight() + 1;
    }
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

std::optional<LinkInfo> TAEHpage::ResolveLink(qint32 link) const {
    engine::TAEHoggetto* object = workingCopy_ ? workingCopy_->ResolveObjectId(link) : nullptr;
    if (!object) {
        return std::nullopt;
    }
    LinkInfo info;
    info.kind = object->Kind();
    const QByteArray description = object->GetLinkDescription(workingCopy_);
    // Only the part before the first bar is kept: "Next|more" gives "Next".
    const qsizetype bar = description.indexOf('|');
    info.description = QString::fromLatin1(bar >= 0 ? description.left(bar) : description);
    if (info.kind == engine::kindNumber(engine::TOggettiHel::internetLink)) {
        info.target = QString::fromLatin1(object->GetTitle());
    }
    return info;
}

void TAEHpage::MakeUndoRecord(TAEHbox& box, const QString& caption) {
    const engine::UndoPath path = ControlPath(&box);
    if (!path.set) {
        return;
    }
    const auto [startParagraph, startChar] = box.GetSelStart();
    const auto [endParagraph, endChar] = box.GetSelEnd();
    QByteArray markup;
    const TextLayout& layout = box.Layout();
    // Whole paragraphs are saved even if the selection covers only part of them: a selection from
    // paragraph 2 to 4 stores all three. Since this is the text as it stands now, the record must
    // be made before the change. A box without a caret reports -1, hence the lower bound.
    for (int p = std::max(startParagraph, 0); p <= endParagraph && p < layout.Count(); ++p) {
        layout.Paragraph(p).WriteMarkup(markup, false);
    }
    engine::TboBackup::Make({startParagraph, startChar}, {endParagraph, endChar}, markup, path,
                            engine::UndoTarget::Undo, caption);
}

// --- events

void TAEHpage::placeContent() {
    if (!box_) {
        return;
    }
    const QPoint at = ScrollPosition();
    // The box moves opposite to the scroll bars: scrolled down by 120, its top lies at -120.
    box_->SetBoxBounds(-at.x(), -at.y(), ClientWidth(), ClientHeight());
}

void TAEHpage::scrollContentsBy(int, int) {
    if (box_) {
        // The position is taken from the bars and not from the deltas, so repeated scrolling
        // cannot drift.
        const QPoint at = ScrollPosition();
        box_->move(-at.x(), -at.y());
    }
}

void TAEHpage::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    placeContent();
    if (background_) {
        background_->setGeometry(viewport()->rect());
    }
}

void TAEHpage::paintEvent(QPaintEvent* event) {
    // The window erases its background only while it shows a page object.
    if (pageObject_ && workingCopy_ && !framesOnly_) {
        // A scroll area's paint events are meant for its viewport, so the painter must be opened
        // there and not on the window itself.
        QPainter painter(viewport());
        painter.fillRect(event->rect(),
                         EbookColour(static_cast<quint32>(workingCopy_->Record().int32At(L::page::Background))));
    }
}

void TAEHpage::mousePressEvent(QMouseEvent* event) {
    if (framesOnly_) {
        if (PageFrameSet* frameSet = GetFrameSet()) {
            frameSet->ClickFrame(this);
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

bool TAEHpage::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace render
