/*
 * Turns one page of a book into print objects and prints it through a TextPrintJob.
 * TAEHpageP::Riempi drives the work: it has the page make a TAEHboxP, whose constructor makes a
 * twin for each embedded object, then it loads the text and prints it. The list of twins in
 * TAEHpageP is shared state: a twin's place in it is its index, so it must be empty before a box
 * is made and filled before the text is read. During layout the page's Host has each twin work out
 * its extent in Prepare, and Print later draws with that extent.
 */
#include "reader/print/print_objects.h"

#include "platform/text/cp1252.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/util/messages.h"
#include "reader/render/richtext/font_map.h"

#include <QFileInfo>

#include <algorithm>

namespace print {

namespace L = engine::layout;

namespace {

// The first five are compared with an object's Kind(). kImage is the kind under which ImagePicture
// looks a picture up in the set.
constexpr int kTable = 8;
constexpr int kShortObject = 11;
constexpr int kImagePlacement = 16;
constexpr int kInputField = 20;
constexpr int kListField = 21;
constexpr int kImage = 5;

// Objects that print nothing but keep their room on paper.
bool PrintsAsPlaceholder(int kind, int subtype) {
    switch (kind) {
        case kShortObject:
            // For example, subtypes 5 and 12 of this kind keep their room, while subtype 9 gets no
            // twin at all.
            return subtype == 5 || (subtype >= 10 && subtype <= 15);
        case 22:
        case 23:
        case 24:
            return true;
        case kInputField:
            return (subtype >= 1 && subtype <= 4) || (subtype >= 6 && subtype <= 9) || subtype == 18;
        case kListField:
            return subtype == 2 || subtype == 6 || subtype == 7 || subtype == 11 || subtype == 12;
        default:
            return false;
    }
}

// Chooses the print class by the object's kind. The engine calls it when TAEHpageP and TAEHboxP
// ask an object to create its print object.
class Factory : public engine::PrintObjectFactory {
public:
    std::unique_ptr<engine::PrintObject> CreatePrintObject(engine::TAEHoggetto& object,
                                                           engine::PrintPage& page) override {
        // The twins need the job and the list of a TAEHpageP, so another sort of page gets
        // nothing.
        auto* printed = dynamic_cast<TAEHpageP*>(&page);
        if (!printed) {
            return nullptr;
        }
        // Both tests are needed: a TAEHtesto whose kind is not 0 goes on to the kind checks below
        // instead of becoming a box.
        if (auto* text = dynamic_cast<engine::TAEHtesto*>(&object); text && object.Kind() == 0) {
            return std::make_unique<TAEHboxP>(*text, *printed);
        }
        // Embedded objects are made in the order of the page's list: the next place.
        const int index = static_cast<int>(printed->Objects().size());
        if (object.Kind() == kTable) {
            return std::make_unique<TMyyTableP>(object, *printed, index);
        }
        if (object.Kind() == kImagePlacement) {
            return std::make_unique<TMyyImageP>(object, *printed, index);
        }
        if (PrintsAsPlaceholder(object.Kind(), object.Subtype())) {
            return std::make_unique<TMyyRectangleP>(object, *printed, index);
        }
        // The box still enters a null in the page's list for such an object, so the indexes of
        // later objects do not shift.
        return nullptr;
    }
};

// A null set, a negative index, an unknown image and an empty picture all answer null, so callers
// have a single case to test.
std::shared_ptr<engine::TAEHpicture> ImagePicture(engine::TAEHset* set, qint32 index) {
    engine::TAEHoggetto* image = set && index >= 0 ? set->GetObject(kImage, index) : nullptr;
    std::shared_ptr<engine::TAEHpicture> picture = image ? image->GetPicture() : nullptr;
    return picture && !picture->IsEmpty() ? picture : nullptr;
}

}  // namespace

void RegisterPrintObjects() {
    // The engine is handed the address of this object, so it has to outlive the call; a local
    // static lasts until the program ends.
    static Factory factory;
    if (engine::CurrentPrintObjectFactory() != &factory) {
        engine::SetPrintObjectFactory(&factory);
    }
}

// --- pictures and backgrounds

QImage PaperImage(const engine::TAEHpicture& picture) {
    // Formats other than GIF and JPEG leave here unchanged, with whatever transparency they have.
    const QImage frame = picture.Image();
    if (picture.PictureFormat() != engine::TAEHpicture::Format::Gif &&
        picture.PictureFormat() != engine::TAEHpicture::Format::Jpeg) {
        return frame;
    }
    // The white work bitmap: what the first frame leaves transparent prints white.
    QImage white(frame.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter p(&white);
    p.drawImage(0, 0, frame);
    return white;
}

void PaintBackground(TAEHpageP& page, const BoxBackground& background, const QRect& rect, QPoint grid) {
    QPainter& painter = page.Job().Painter();
    // An opaque picture covers the whole rectangle with its tiles, so the colour beneath it would
    // not show and is not painted.
    if (background.colour.isValid() && (!background.picture || !background.picture->IsOpaque())) {
        painter.fillRect(rect, background.colour);
    }
    if (!background.picture) {
        return;
    }
    // ImageScale is a percentage: a tile 200 pixels wide at 625 steps by 1250. Integer division
    // can give 0 for a tiny picture at a small scale, and with a step of 0 the loops below would
    // not end, hence the minimum of 1.
    const int stepX = std::max(1, background.picture->Width() * page.Job().ImageScale(true) / 100);
    const int stepY = std::max(1, background.picture->Height() * page.Job().ImageScale(false) / 100);
    const QImage tile = PaperImage(*background.picture);
    // From the tile at or above and left of the rectangle's corner.
    auto floorStep = [](int value, int origin, int step) {
        // Integer division rounds towards zero, so a negative distance needs its own rounding to
        // reach the tile before the value. With origin 130 and step 50, value 270 gives 230; value
        // 100 gives d = -30, (30 + 49) / 50 = 1 and so 80.
        const int d = value - origin;
        return origin + (d >= 0 ? d / step : -((-d + step - 1) / step)) * step;
    };
    painter.save();
    // Tiles at the edges reach outside the rectangle and are cut here. Intersecting keeps a clip
    // that the painter already has.
    painter.setClipRect(rect, Qt::IntersectClip);
    // The bottom and right of a QRect are its last pixels, not one past them, so the comparisons
    // include them.
    for (int y = floorStep(rect.top(), grid.y(), stepY); y <= rect.bottom(); y += stepY) {
        for (int x = floorStep(rect.left(), grid.x(), stepX); x <= rect.right(); x += stepX) {
            painter.drawImage(QRect(x, y, stepX, stepY), tile);
        }
    }
    painter.restore();
}

// --- the printed page

class TAEHpageP::Host : public render::LayoutObjectHost {
public:
    // Gives a twin the chance to set its width and height before the layout uses them. Objects
    // that are not PrintedObjects are left alone.
    void Prepare(render::MarkupObject& object, int availableWidth) override {
        if (auto* printed = dynamic_cast<PrintedObject*>(&object)) {
            printed->Prepare(availableWidth);
        }
    }
    int VerticalAlignmentOf(const render::MarkupObject& object) const override {
        const auto* printed = dynamic_cast<const PrintedObject*>(&object);
        return printed ? printed->VerticalAlignment() : AlignBottom;
    }
};

// The context receives the address of objects_, so the list is filled and cleared in place and the
// context keeps seeing the current twins.
TAEHpageP::TAEHpageP(TextPrintJob& job, render::MarkupContext& styles, engine::TAEHset* set)
    : job_(job), set_(set), context_(styles, job.Measurer(), &objects_), host_(std::make_unique<Host>()) {
    RegisterPrintObjects();
}

TAEHpageP::~TAEHpageP() = default;

render::LayoutObjectHost& TAEHpageP::LayoutHost() {
    return *host_;
}

// True also covers pages that print nothing: one that does not open, one without a working copy,
// one without a box and one whose text does not load. A caller can go on to the next page after
// any of them.
bool TAEHpageP::Riempi(engine::TAEHtesto& page) {
    if (page.Kind() == 0 && !engine::DecodifIfNeeded(page)) {
        return true;
    }
    std::unique_ptr<engine::TAEHtesto> copy;
    engine::TAEHtesto* text = &page;
    if (page.IsRegistered()) {
        copy = page.MakeDisplayCopy(false, nullptr, nullptr);
        if (!copy) {
            return true;
        }
        text = copy.get();
    }
    // The factory takes an object's index from the size of this list, so entries left from an
    // earlier page would shift every index.
    objects_.clear();
    auto* box = dynamic_cast<TAEHboxP*>(text->CreatePrintObject(*this));
    bool printed = true;
    // StartText comes first, and when it fails the box is not printed. The title is read from the
    // page itself, not from the working copy.
    if (box && box->LoadText()) {
        printed = job_.StartText(platform::text::decodeCp1252(page.GetTitle())) && box->Print();
    }
    // The list holds bare pointers to twins made for this text, and a working copy is destroyed on
    // return, so they must not stay for the next page.
    objects_.clear();
    return printed;
}

// --- the text box

TAEHboxP::TAEHboxP(engine::TAEHtesto& text, TAEHpageP& page) : text_(text), page_(page) {
    // Every embedded object, the sub-texts' included, has its place in the page's list.
    for (const auto& object : text.EmbeddedObjects()) {
        engine::PrintObject* twin = object ? object->CreatePrintObject(page) : nullptr;
        // A null is stored too, for an empty slot or an object without a twin. This keeps each
        // twin's place equal to its place among the embedded objects.
        page.Objects().push_back(dynamic_cast<PrintedObject*>(twin));
    }
    background_.colour = render::EbookColour(static_cast<quint32>(text.Record().int32At(L::page::Background)));
    // A negative index means no picture, which ImagePicture answers with null.
    background_.picture = ImagePicture(page.Set(), text.Record().int32At(L::page::Picture));
}

TAEHboxP::~TAEHboxP() = default;

bool TAEHboxP::LoadText() {
    if (text_.Record().byteAt(L::page::TextFormat) < 2) {
        engine::ShowError(QStringLiteral("baco; testo ver 1 ancora pres in aehBox P!"));
        return false;
    }
    // Without this a second call would add the same paragraphs again.
    paragraphs_.clear();
    // Reads one text in the page's context, where object marks are resolved through the list the
    // constructor filled, and tags its paragraphs with the part they come from. A missing sub-text
    // adds nothing.
    auto append = [&](engine::TAEHtesto* source, quint8 origin) {
        if (!source) {
            return;
        }
        render::ParagraphList read = render::ReadText(source->ContentBytes(), page_.Context());
        for (auto& para : read) {
            para->origin = origin;
            paragraphs_.push_back(std::move(para));
        }
    };
    append(text_.SubText(0), render::LeadingText);
    append(&text_, render::MainText);
    append(text_.SubText(1), render::TrailingText);
    // Runs once on the joined list, after all three parts are read and before Print lays them out.
    page_.Job().ConvertLengths(paragraphs_);
    return true;
}

// The width has to be set before the layout, and the paragraphs are numbered once they are laid
// out. LoadText must have succeeded before.
bool TAEHboxP::Print() {
    TextPrintJob& job = page_.Job();
    render::TextLayout layout(paragraphs_, &page_.LayoutHost());
    layout.SetLayoutWidth(job.PrintableWidth());
    layout.LayoutAll();
    layout.NumberParagraphs();
    // The offset moves the grid's origin up. With offset 3000 and tiles 700 high, a sheet starting
    // at 0 gets its first tile at -3000 + 4 * 700 = -200, so the clip hides that tile's upper 200
    // pixels.
    return job.PrintLayout(layout, [this, &job](QPainter&, const QRect& sheet, int offset) {
        if (job.pageBackground) {
            // The tiles continue the text's grid from sheet to sheet.
            PaintBackground(page_, background_, sheet, QPoint(0, -offset));
        }
    });
}

// --- pictures

TMyyImageP::TMyyImageP(engine::TAEHoggetto& object, TAEHpageP& page, int index)
    : TPrintual(object, page, index) {
    // A provisional extent that Prepare replaces.
    width_ = height_ = 105;
}

// Finds the picture and computes its printed extent. The available width is not used: the limit is
// the job's printable width, inside a table cell as well.
void TMyyImageP::Prepare(int) {
    picture_ = object_.GetPicture();
    engine::TAEHobjectRecord& record = object_.Record();
    if ((!picture_ || picture_->IsEmpty()) && record.int32At(L::placement::Picture) < 0) {
        // A picture that is not stored in the book comes from its file, when there is one.
        const auto file = object_.GetField("externalfile");
        const QString path = file ? platform::text::decodeCp1252(*file) : QString();
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            auto picture = std::make_shared<engine::TAEHpicture>();
            if (picture->SetImageNameL(path)) {
                picture_ = picture;
                // The record's fields are 16 bits wide, so the size is capped before the cast;
                // 40000 would otherwise turn negative.
                record.setInt16(L::placement::Width, static_cast<qint16>(std::min(picture->Width(), 32767)));
                record.setInt16(L::placement::Height, static_cast<qint16>(std::min(picture->Height(), 32767)));
            }
        }
    }
    // From here on a null pointer alone means that there is nothing to draw.
    if (picture_ && picture_->IsEmpty()) {
        picture_.reset();
    }
    int placedWidth = record.int16At(L::placement::Width);
    int placedHeight = record.int16At(L::placement::Height);
    if (picture_ && (record.int16At(L::placement::NaturalWidth) != picture_->Width() ||
                     record.int16At(L::placement::NaturalHeight) != picture_->Height())) {
        // The picture changed since it was placed: it shows at its own size.
        placedWidth = picture_->Width();
        placedHeight = picture_->Height();
    }
    // Without a usable size the object still takes 100 by 100 pixels before scaling, so a missing
    // picture leaves a blank area in the text.
    if (placedWidth <= 0) placedWidth = 100;
    if (placedHeight <= 0) placedHeight = 100;
    TextPrintJob& job = page_.Job();
    // The products are computed in 64 bits so that large sizes do not overflow. For example, 400
    // by 300 at scale 625 gives 2500 by 1875; with a printable width of 2000 the height becomes
    // 1875 * 2000 / 2500 = 1500.
    qint64 w = qint64(placedWidth) * job.ImageScale(true) / 100;
    qint64 h = qint64(placedHeight) * job.ImageScale(false) / 100;
    if (w > job.PrintableWidth() && w > 0) {
        // Both scales shrink in proportion, so that the picture fits the printable width.
        h = h * job.PrintableWidth() / w;
        // Must follow the height, which is divided by the old width.
        w = job.PrintableWidth();
    }
    width_ = static_cast<int>(std::max<qint64>(1, w));
    height_ = static_cast<int>(std::clamp<qint64>(h, 1, 1'000'000));
}

int TMyyImageP::VerticalAlignment() const {
    // Values other than 0 and 1 count as bottom, the same answer the Host gives for objects
    // without a twin.
    switch (object_.Record().byteAt(L::placement::VerticalAlignment)) {
        case 0:
            return render::LayoutObjectHost::AlignTop;
        case 1:
            return render::LayoutObjectHost::AlignMiddle;
        default:
            return render::LayoutObjectHost::AlignBottom;
    }
}

void TMyyImageP::Print(QPainter& painter, QPoint at, const QRect&) {
    if (picture_) {
        painter.drawImage(QRect(at, QSize(width_, height_)), PaperImage(*picture_));
    }
}

// --- tables

struct TMyyTableP::Cell {
    render::ParagraphList paragraphs;
    // Works on the paragraphs above, so it is declared after them and destroyed before them. Cells
    // are held by pointer, so their addresses stay put while the table's list grows.
    std::unique_ptr<render::TextLayout> layout;
    BoxBackground background;
};

TMyyTableP::TMyyTableP(engine::TAEHoggetto& object, TAEHpageP& page, int index)
    : TPrintual(object, page, index), spec_(render::TableSpecFromRecord(object.Record())) {
    // Sized from spec_, which is initialised first. Prepare takes the cells' paragraphs from this
    // grid, so it must be filled, through table(), before Prepare runs.
    grid_ = std::make_unique<render::MarkupCellGrid>(page.Context(), spec_.rows, static_cast<int>(spec_.columns.size()));
}

TMyyTableP::~TMyyTableP() = default;

// A stored background that is neither a colour nor a picture gives an empty one, which Print
// skips.
BoxBackground TMyyTableP::backgroundOf(const render::TableBackground& stored) const {
    BoxBackground background;
    if (stored.kind == render::TableBackground::Kind::Colour) {
        background.colour = stored.qColor();
    } else if (stored.kind == render::TableBackground::Kind::Picture) {
        background.picture = ImagePicture(page_.Set(), stored.pictureIndex);
    }
    return background;
}

void TMyyTableP::Prepare(int availableWidth) {
    TextPrintJob& job = page_.Job();
    const int columns = static_cast<int>(spec_.columns.size());
    // The cells are built on the first call. Later calls just lay them out again for the new
    // width, so lengths are not converted twice.
    if (cells_.empty()) {
        const QList<render::TableBackground> fills =
            render::CellBackgrounds(object_.ContentBytes(), spec_.rows, columns);
        const int inset = job.ScreenToPrinter(spec_.cellMarginX, true);
        for (int r = 0; r < spec_.rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                auto cell = std::make_unique<Cell>();
                for (const auto& para : grid_->cell(r, c)) {
                    // The cell gets copies, so converting their lengths leaves the grid's
                    // paragraphs as they were read.
                    cell->paragraphs.push_back(std::make_unique<render::TAEHparag>(*para));
                }
                job.ConvertLengths(cell->paragraphs);
                cell->layout = std::make_unique<render::TextLayout>(cell->paragraphs, &page_.LayoutHost());
                cell->layout->SetCellInset(inset, true);
                const qsizetype at = qsizetype(r) * columns + c;
                // The fills run row by row: with 3 columns, row 2, column 1 is number 7. Cells
                // beyond the end of the list get a default background.
                cell->background = backgroundOf(at < fills.size() ? fills[at] : render::TableBackground{});
                cells_.push_back(std::move(cell));
            }
        }
    }
    // Converted in a copy, because spec_ must stay in screen units for the next call. Columns of
    // other modes keep their value as it is.
    QList<render::TableColumn> printerColumns = spec_.columns;
    for (render::TableColumn& column : printerColumns) {
        if (column.mode == render::ColumnMode::Fixed) {
            column.value = job.ScreenToPrinter(column.value, true);
        }
    }
    const int tableWidth = render::TableColumnLayout::TableWidth(
        availableWidth, spec_.widthInPercent, spec_.widthPercentage, job.ScreenToPrinter(spec_.fixedWidth, true));
    // The column layout calls back here to learn how high a cell becomes at a width it proposes.
    struct Measure : render::TableCellMeasure {
        TMyyTableP& table;
        int columns;
        Measure(TMyyTableP& t, int c) : table(t), columns(c) {}
        render::CellExtent LayoutCell(int row, int column, int wantedWidth) override {
            Cell& cell = *table.cells_[static_cast<size_t>(row * columns + column)];
            cell.layout->SetLayoutWidth(std::max(wantedWidth, 1));
            const int height = cell.layout->LayoutAll() + 1 + cell.layout->CellInset();
            // The cell is laid out before this line because the needed width comes from that
            // layout. Content wider than the proposed width reports its own width.
            return {std::max(wantedWidth, cell.layout->NeededWidth()), height};
        }
    } measure(*this, columns);
    layout_ = render::TableColumnLayout::Layout(tableWidth, job.ScreenToPrinter(spec_.spacing, true), spec_.rows,
                                                printerColumns, measure);
    for (auto& cell : cells_) {
        cell->layout->NumberParagraphs();
    }
    width_ = layout_.size.width();
    height_ = layout_.size.height();
}

// Both y and the answer count from the table's top. A line that ends exactly at the cut does not
// cross it. Say the cut is 500, one cell has a line from 470 to 500 and a later cell one from 480
// to 520: the first pass moves the cut to 480, which the earlier line now crosses, and the second
// pass moves it to 470. The cut only ever moves up, so the loop ends.
int TMyyTableP::BreakBefore(int y) const {
    const int columns = static_cast<int>(spec_.columns.size());
    // Moving the break above one cell's line may make it cross another cell's: repeat
    // until no line crosses it.
    for (int cut = y;;) {
        int next = cut;
        for (int r = 0; r < spec_.rows && r < layout_.cells.size(); ++r) {
            for (int c = 0; c < columns && c < layout_.cells[r].size(); ++c) {
                const render::TextLayout& text = *cells_[static_cast<size_t>(r * columns + c)]->layout;
                for (int p = 0; p < text.Count(); ++p) {
                    const render::LaidParagraph& laid = text.At(p);
                    for (const render::TAEHline& line : laid.lines) {
                        const int lineTop = layout_.cells[r][c].top() + laid.textTop() + line.top;
                        if (lineTop < next && lineTop + line.height > next) next = lineTop;
                    }
                }
            }
        }
        if (next == cut) return cut;
        cut = next;
    }
}

// Fills go down before the text, the table's first and then each cell's, or they would cover what
// is already drawn.
void TMyyTableP::Print(QPainter&, QPoint at, const QRect& sheet) {
    TextPrintJob& job = page_.Job();
    const int columns = static_cast<int>(spec_.columns.size());
    if (job.nestedBackgrounds) {
        // The area is cut to the sheet but the tile grid stays at the table's own corner, so the
        // pattern continues when the table runs over several sheets.
        const QRect own(at, layout_.size);
        PaintBackground(page_, backgroundOf(render::ClassifyTableBackground(spec_.background)), own & sheet,
                        own.topLeft());
    }
    // The layout's own sizes are checked as well, so a result with fewer rows or cells than the
    // spec is not read past its end.
    for (int r = 0; r < spec_.rows && r < layout_.cells.size(); ++r) {
        for (int c = 0; c < columns && c < layout_.cells[r].size(); ++c) {
            Cell& cell = *cells_[static_cast<size_t>(r * columns + c)];
            const QRect place = layout_.cells[r][c].translated(at);
            if (job.nestedBackgrounds && !cell.background.empty() && place.intersects(sheet)) {
                PaintBackground(page_, cell.background, place & sheet, place.topLeft());
            }
            job.PrintNested(*cell.layout, place.topLeft(), sheet);
        }
    }
}

}  // namespace print
