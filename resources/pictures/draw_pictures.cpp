// Draws the add-in's pictures: the window icon, the splash logo and the splash
// animation (a letter flying into a post box). Run it once after changing a drawing:
//   cmake --build build --target draw_pictures && build/.../draw_pictures resources/pictures

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <gif_lib.h>
#include <cstdio>
#include <vector>

namespace {

// These must stay above kPalette, which copies two of them: globals in one file are initialised in
// the order they are defined.
const QColor kOrange(0xFF, 0x80, 0x00);
const QColor kMagenta(0xFF, 0x00, 0xFF);
const QColor kNavy(0x1F, 0x2A, 0x56);

void drawIcon(const QString& path) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs corner to corner over the whole image, so the card drawn inside it shows
    // neither pure end colour.
    QLinearGradient g(0, 0, 32, 32);
    g.setColorAt(0, kOrange);
    g.setColorAt(1, kMagenta);
    p.setBrush(g);
    p.setPen(QPen(kNavy, 1.5));
    p.drawRoundedRect(QRectF(2, 4, 28, 24), 4, 4);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // An ellipse and a rounded bar form a head and shoulders on the left of the card; the three
    // lines to the right stand for text.
    p.drawEllipse(QRectF(7, 9, 8, 8));
    p.drawRoundedRect(QRectF(5, 18, 12, 6), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(19, 12, 26, 12);
    p.drawLine(19, 17, 26, 17);
    p.drawLine(19, 22, 24, 22);
    // The painter has to let go of the image before it is saved. The format follows from the file
    // name's ending, and PNG keeps the clear corners.
    p.end();
    image.save(path);
}

void drawLogo(const QString& path) {
    // JPEG has no transparency, so the image has no alpha either. It needs no clearing, as the
    // gradient covers it entirely.
    QImage image(360, 130, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 360, 0);
    g.setColorAt(0, kOrange);
    g.setColorAt(1, kMagenta);
    p.fillRect(image.rect(), g);
    // The band fills the bottom 34 rows, 96 to 129; the last text below uses the same rectangle
    // and is therefore centred in it.
    p.fillRect(QRect(0, 96, 360, 34), kNavy);
    QFont title("DejaVu Sans", 26, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 10, 360, 50), Qt::AlignCenter, "Carrow & Tessel");
    QFont sub("DejaVu Sans", 14);
    p.setFont(sub);
    p.drawText(QRect(0, 56, 360, 30), Qt::AlignCenter, "Cardora contacts for your letters");
    QFont name("DejaVu Sans", 13, QFont::Bold);
    p.setFont(name);
    p.drawText(QRect(0, 96, 360, 34), Qt::AlignCenter, "D U R U D U Z");
    p.end();
    image.save(path, "JPG", 90);
}

// The palette of the animation; frames are drawn without smoothing in these colours.
const std::vector<QColor> kPalette = {Qt::white,
                                      kNavy,
                                      QColor(0xD0, 0x20, 0x20),
                                      QColor(0xF4, 0xE8, 0xC8),
                                      kOrange,
                                      QColor(0x80, 0x80, 0x80),
                                      Qt::black,
                                      QColor(0x30, 0x90, 0x30)};

// Draws one complete picture of the animation from its number alone, so no frame depends on the
// one before. The frames argument must be at least 2, because the time is divided by frames - 1.
QImage drawFrame(int frame, int frames) {
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The post box: a red box on a post, its slot on the front.
    p.fillRect(QRect(70, 40, 6, 24), kPalette[5]);
    // Painted after the post, whose top two rows it covers, so that box and post join without a
    // gap.
    p.fillRect(QRect(60, 14, 26, 28), kPalette[2]);
    p.fillRect(QRect(63, 22, 20, 4), kPalette[6]);
    p.fillRect(QRect(0, 62, 96, 2), kPalette[7]);
    // The letter flies from the left into the slot and disappears.
    const double t = double(frame) / (frames - 1);
    // Time runs from 0 for the first frame to 1 for the last. With 12 frames the letter shows in
    // frames 0 to 9, as 9 / 11 is about 0.82; frames 10 and 11 show only the box.
    if (t < 0.85) {
        // Dividing by 0.85 stretches the flight to its own 0 to 1, in which x goes from 4 towards
        // 62. Frame 5 has t of about 0.45, which is 0.53 of the flight, so x is 35.
        const int x = int(4 + t / 0.85 * 58);
        // A sine arc lifts the letter by up to 12 pixels in mid-flight, on top of a steady rise of
        // 10. Frame 5 gives y = 16, and frame 9 gives 22, the top row of the slot.
        const int y = int(34 - 12 * std::sin(t / 0.85 * 3.14159) + (t / 0.85) * -10);
        // Near the end the letter gets narrower, as if sliding in: it is 20 wide up to frame 7, 18
        // in frame 8 and 9 in frame 9. It stays at least 7 wide, so the stamp 6 pixels from the
        // right edge remains on it.
        const int width = t > 0.7 ? 20 - int((t - 0.7) / 0.15 * 14) : 20;
        p.fillRect(QRect(x, y, width, 13), kPalette[3]);
        p.setPen(kPalette[1]);
        // An outline of one pixel reaches one further than the given size, so width - 1 by 12 fits
        // the filled area of width by 13 exactly.
        p.drawRect(QRect(x, y, width - 1, 12));
        p.drawLine(x, y, x + width / 2, y + 7);
        p.drawLine(x + width / 2, y + 7, x + width - 1, y);
        p.fillRect(QRect(x + width - 6, y + 2, 4, 4), kOrange);
    }
    p.end();
    return image;
}

// Finds the palette index with the smallest squared RGB distance. The frames use only palette
// colours without smoothing, so the distance found for them is 0.
int nearest(QRgb rgb) {
    int best = 0;
    // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075, so the first
    // colour is always taken at least for a start.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < kPalette.size(); ++i) {
        const int dr = qRed(rgb) - kPalette[i].red();
        const int dg = qGreen(rgb) - kPalette[i].green();
        const int db = qBlue(rgb) - kPalette[i].blue();
        const int distance = dr * dr + dg * dg + db * db;
        // With a strict comparison the lower index wins when two colours are equally near.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

// Writes the header, palette and loop instruction once, then for each frame a control block, an
// image descriptor and 64 rows of palette indices. This order is part of the GIF format.
bool drawAnimation(const QString& path) {
    const int frames = 12;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) {
        return false;
    }
    // kPalette must not outgrow these 8 entries. As GIF colour maps come in powers of two, a ninth
    // colour means 16 entries here and in the map.
    GifColorType colours[8];
    for (size_t i = 0; i < kPalette.size(); ++i) {
        colours[i] = {GifByteType(kPalette[i].red()), GifByteType(kPalette[i].green()),
                      GifByteType(kPalette[i].blue())};
    }
    ColorMapObject* map = GifMakeMapObject(8, colours);
    // The loop and timing extensions belong to GIF89a, and the version is written out with the
    // screen descriptor, so it is chosen first.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 96, 64, 8, 0, map);
    GifByteType loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The 1 marks the block as a loop instruction; the other two bytes hold the number of repeats,
    // low byte first, where 0 means without end.
    GifByteType loopCount[] = {1, 0, 0};
    // Both blocks form a single extension between leader and trailer. It stands before the first
    // image because it applies to the whole file.
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, sizeof loop, loop);
    EGifPutExtensionBlock(gif, sizeof loopCount, loopCount);
    EGifPutExtensionTrailer(gif);
    for (int f = 0; f < frames; ++f) {
        const QImage image = drawFrame(f, frames);
        GraphicsControlBlock control{};
        // Each frame is opaque and covers the full area, so the previous one can simply stay until
        // it is painted over.
        control.DisposalMode = DISPOSE_DO_NOT;
        // The last picture is held longer before the loop starts again: 11 * 12 + 60 = 192
        // hundredths, just under two seconds a round.
        control.DelayTime = f == frames - 1 ? 60 : 12;  // hundredths of a second
        // Index 0 is the white background here and has to be drawn, so no index is given up for
        // transparency.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType block[4];
        EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
        // The size must match the image from drawFrame and the rows written below.
        EGifPutImageDesc(gif, 0, 0, 96, 64, false, nullptr);
        std::vector<GifPixelType> line(96);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 96; ++x) {
                line[size_t(x)] = GifPixelType(nearest(image.pixel(x, y)));
            }
            EGifPutLine(gif, line.data(), 96);
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK;
}

// The small pictures of menus and toolbars: one glyph each, 16 x 16.
enum class Glyph { Document, Mailing, History, Send, Fax, Mail, Attachment, Printer, Brand, NewItem, Edit, Delete,
                   Link, Return, Company, Template, List, Tools, Person, Corporate, Help, About, Backup, Restore,
                   Contacts, Cleanup, Undelete, Options, Close, Save, Log };

// Draws one glyph within 16 x 16 units from the painter's origin. Pen, brush and font are left
// changed, so each glyph needs a fresh painter.
void drawGlyph(QPainter& p, Glyph glyph) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(kNavy, 1);
    p.setPen(outline);
    auto page = [&](QColor fill) {
        p.setBrush(fill);
        // The half coordinates centre a one-pixel line on a pixel, which keeps it sharp although
        // smoothing is on.
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5.5, 5), QPointF(10.5, 5));
        p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    };
    auto envelope = [&](QColor fill) {
        p.setBrush(fill);
        p.drawRect(QRectF(1.5, 4.5, 13, 8));
        p.drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 9.5), QPointF(14.5, 4.5)}));
    };
    auto badge = [&](QColor colour, const QString& text) {
        p.setBrush(colour);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font("DejaVu Sans", 7, QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
        // Only the text is white; the navy pen comes back for whatever is drawn after the badge.
        p.setPen(outline);
    };
    auto person = [&](QColor colour) {
        p.setBrush(colour);
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 3, 3);
    };
    // There is no default, so a glyph added to the enum without a case here leaves its cell empty.
    switch (glyph) {
        case Glyph::Document: page(Qt::white); break;
        // The second sheet is filled with the brush that page left behind and lies in front of the
        // first.
        case Glyph::Mailing: page(QColor(0xFF, 0xF0, 0xC0)); p.drawRect(QRectF(1.5, 3.5, 9, 11)); break;
        case Glyph::History: badge(QColor(0x40, 0x80, 0x40), "H"); break;
        case Glyph::Send: p.setBrush(kOrange); p.drawPolygon(QPolygonF({QPointF(1.5, 2), QPointF(14.5, 8), QPointF(1.5, 14), QPointF(4, 8)})); break;
        // The machine comes first, so that the sheet drawn afterwards covers its middle.
        case Glyph::Fax: p.setBrush(QColor(0xC0, 0xC0, 0xC0)); p.drawRect(QRectF(1.5, 6.5, 13, 7)); page(Qt::white); break;
        case Glyph::Mail: envelope(Qt::white); break;
        case Glyph::Attachment: envelope(QColor(0xFF, 0xE0, 0xA0)); p.drawEllipse(QRectF(10, 1, 5, 7)); break;
        case Glyph::Printer: p.setBrush(QColor(0x90, 0x90, 0x90)); p.drawRect(QRectF(1.5, 6.5, 13, 6)); p.setBrush(Qt::white); p.drawRect(QRectF(4.5, 2.5, 7, 4)); p.drawRect(QRectF(4.5, 10.5, 7, 4)); break;
        case Glyph::Brand: {
            // Runs from the bottom up: orange at y = 16, magenta at the top.
            QLinearGradient g(0, 16, 0, 0);
            g.setColorAt(0, kOrange);
            g.setColorAt(1, kMagenta);
            p.setBrush(g);
            p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
            p.setBrush(Qt::white);
            // Without this the small white shapes would each get a navy outline.
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(3.5, 4.5, 4, 4));
            p.drawRect(QRectF(9, 5, 4, 1.5));
            p.drawRect(QRectF(9, 8.5, 4, 1.5));
            break;
        }
        case Glyph::NewItem: page(Qt::white); p.setBrush(QColor(0xFF, 0xD0, 0x00)); p.drawEllipse(QRectF(9, 9, 6, 6)); break;
        case Glyph::Edit: page(Qt::white); p.setPen(QPen(kOrange, 2.5)); p.drawLine(QPointF(6, 13), QPointF(14, 4)); break;
        case Glyph::Delete: p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2.5)); p.drawLine(3, 3, 13, 13); p.drawLine(13, 3, 3, 13); break;
        // The rings overlap between x = 6.5 and 9.5; with no fill both stay visible there, like
        // links of a chain.
        case Glyph::Link: p.setBrush(Qt::NoBrush); p.setPen(QPen(kNavy, 2)); p.drawEllipse(QRectF(1.5, 5, 8, 6)); p.drawEllipse(QRectF(6.5, 5, 8, 6)); break;
        // The first line goes down and then left to (3, 10), and the second draws the arrowhead
        // around that same point.
        case Glyph::Return: p.setPen(QPen(QColor(0x20, 0x60, 0xC0), 2)); p.drawPolyline(QPolygonF({QPointF(13, 3), QPointF(13, 10), QPointF(3, 10)})); p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(3, 10), QPointF(6, 13)})); break;
        // The loop runs for y = 4, 7 and 10, which gives three rows of two windows.
        case Glyph::Company: p.setBrush(QColor(0xB0, 0xC4, 0xDE)); p.drawRect(QRectF(3.5, 2.5, 9, 12)); for (int y = 4; y < 13; y += 3) { p.drawRect(QRectF(5.5, y + 0.5, 2, 1.5)); p.drawRect(QRectF(8.5, y + 0.5, 2, 1.5)); } break;
        case Glyph::Template: page(QColor(0xE0, 0xF0, 0xFF)); p.setBrush(kMagenta); p.drawRect(QRectF(5.5, 10.5, 5, 2)); break;
        // Three rows, at y = 3, 7 and 11. Each box spans y - 0.5 to y + 2.5, so the line at y + 1
        // meets its middle.
        case Glyph::List: for (int y = 3; y < 15; y += 4) { p.setBrush(kOrange); p.drawRect(QRectF(1.5, y - 0.5, 3, 3)); p.drawLine(QPointF(6.5, y + 1), QPointF(14.5, y + 1)); } break;
        case Glyph::Tools: p.setPen(QPen(QColor(0x60, 0x60, 0x60), 3)); p.drawLine(3, 13, 11, 5); p.setBrush(Qt::NoBrush); p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2)); p.drawEllipse(QRectF(9, 1.5, 5.5, 5.5)); break;
        case Glyph::Person: person(QColor(0x40, 0x90, 0xE0)); break;
        case Glyph::Corporate: person(QColor(0x90, 0x60, 0xC0)); p.setBrush(QColor(0xB0, 0xC4, 0xDE)); p.drawRect(QRectF(10.5, 6.5, 4, 8)); break;
        case Glyph::Help: badge(QColor(0x20, 0x60, 0xC0), "?"); break;
        case Glyph::About: badge(QColor(0x20, 0x90, 0x90), "i"); break;
        case Glyph::Backup: p.setBrush(QColor(0x50, 0x50, 0x90)); p.drawRect(QRectF(2.5, 2.5, 11, 11)); p.setBrush(Qt::white); p.drawRect(QRectF(5.5, 2.5, 5, 4)); p.setPen(QPen(kOrange, 2)); p.drawLine(8, 8, 8, 13); break;
        // The same disk as Backup; only the colour of the stroke, green instead of orange, tells
        // the two apart.
        case Glyph::Restore: p.setBrush(QColor(0x50, 0x50, 0x90)); p.drawRect(QRectF(2.5, 2.5, 11, 11)); p.setBrush(Qt::white); p.drawRect(QRectF(5.5, 2.5, 5, 4)); p.setPen(QPen(QColor(0x30, 0xB0, 0x30), 2)); p.drawLine(8, 8, 8, 13); break;
        case Glyph::Contacts: person(QColor(0xE0, 0x90, 0x30)); p.setBrush(Qt::white); p.drawRect(QRectF(10.5, 1.5, 4, 5)); break;
        // The outline pen is set again after the thick brown handle, so that the brush head gets a
        // thin edge.
        case Glyph::Cleanup: p.setPen(QPen(QColor(0x8B, 0x5A, 0x2B), 2)); p.drawLine(12, 2, 7, 9); p.setBrush(QColor(0xFF, 0xD0, 0x60)); p.setPen(outline); p.drawPolygon(QPolygonF({QPointF(4, 9), QPointF(10, 9), QPointF(12, 15), QPointF(2, 15)})); break;
        // The arc sweeps 270 degrees counter-clockwise from 30, leaving a quarter open on the
        // right; the two short lines make an arrowhead near its start.
        case Glyph::Undelete: p.setPen(QPen(QColor(0x30, 0xB0, 0x30), 2)); p.setBrush(Qt::NoBrush); p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 270 * 16); p.drawLine(QPointF(12, 2), QPointF(12.5, 6.5)); p.drawLine(QPointF(12.5, 6.5), QPointF(8.5, 6)); break;
        case Glyph::Options: badge(QColor(0x60, 0x60, 0x60), "\u2261"); break;
        case Glyph::Close: p.setBrush(QColor(0xD0, 0x20, 0x20)); p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2); p.setPen(QPen(Qt::white, 2)); p.drawLine(5, 5, 11, 11); p.drawLine(11, 5, 5, 11); break;
        case Glyph::Save: p.setBrush(QColor(0x30, 0x70, 0xC0)); p.drawRect(QRectF(1.5, 1.5, 13, 13)); p.setBrush(Qt::white); p.drawRect(QRectF(4.5, 1.5, 7, 5)); p.drawRect(QRectF(3.5, 9.5, 9, 5)); break;
        case Glyph::Log: page(QColor(0xFF, 0xFF, 0xE0)); p.drawLine(QPointF(5.5, 11), QPointF(10.5, 11)); break;
    }
}

// Joins the glyphs into one row in list order, so a glyph's place in the list is its picture
// number: number 18 starts at x = 288.
void drawStrip(const QString& path, const std::vector<Glyph>& glyphs) {
    QImage image(16 * int(glyphs.size()), 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // A new painter for each cell resets pen, brush, offset and clipping. It ends with the
        // loop body, before the next one opens on the same image.
        QPainter p(&image);
        p.translate(16.0 * double(i), 0);
        // Set after the shift, so it is measured from the cell's own corner. It stops thick
        // strokes from running into the neighbouring picture.
        p.setClipRect(0, 0, 16, 16);
        drawGlyph(p, glyphs[i]);
    }
    image.save(path);
}

}  // namespace

// Writes all pictures into the folder given as first argument, or the current one. In both strip
// lists the order is the numbering: repeated glyphs such as Mailing at 1 and 16 must stay, and
// inserting one in the middle would renumber those after it.
int main(int argc, char** argv) {
    // The logo and the badges draw text, which needs the application object to exist first.
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
    drawIcon(folder + "/icon101.png");
    using G = Glyph;
    // The menu window's image list, numbered as the Menus rows name them; 18 is also the
    // side bar's icon.
    drawStrip(folder + "/menu_images.png",
              {G::Document, G::Mailing, G::History, G::Send, G::Fax, G::Mail, G::Attachment, G::Printer, G::Brand,
               G::NewItem, G::Edit, G::Delete, G::Link, G::Return, G::Company, G::Template, G::Mailing, G::Tools,
               G::Brand, G::Corporate, G::Help, G::About, G::Backup, G::Restore, G::Contacts, G::Cleanup,
               G::Undelete});
    // Bitmap 109: the toolbar strip of 21 pictures.
    drawStrip(folder + "/toolbar109.png",
              {G::Person, G::Corporate, G::List, G::Options, G::Help, G::Close, G::Save, G::Close, G::Template,
               G::Document, G::Delete, G::Send, G::Person, G::Template, G::List, G::Printer, G::Backup, G::Log,
               G::Undelete, G::Cleanup, G::Tools});
    drawLogo(folder + "/CarrowAndTesselLogo.jpg");
    // The outcome of the animation decides the exit code; the other pictures have been handled by
    // then.
    if (!drawAnimation(folder + "/BriefNaarPostbus.gif")) {
        std::fprintf(stderr, "cannot write the animation\n");
        return 1;
    }
    return 0;
}
