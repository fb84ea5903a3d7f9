// Draws the reader's page icons, the media player's five buttons and the link cursor as
// GIF files. Run it once after changing a drawing:
//   cmake --build build --target draw_icons && build/.../draw_icons resources/icons

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gif_lib.h>

#include <cstdio>
#include <vector>

namespace {

// Writes a picture with a 256-colour palette; fully transparent pixels get index 0.
bool writeGif(const QImage& source, const QString& path) {
    // This copy keeps the alpha values for the transparency test below; the RGB32 copy drops them,
    // so clear pixels count as black when the colours are reduced.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    QImage opaque = argb.convertToFormat(QImage::Format_RGB32);
    const QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> table = indexed.colorTable();
    // Index 0 is kept for transparency; the picture's colours move up by one.
    std::vector<GifColorType> colours(256);
    // Only 255 colours fit beside the transparent entry. Table entry 0 lands at index 1 and entry
    // 254 at index 255; entries without a colour stay black.
    for (int i = 0; i < 255 && i < table.size(); ++i) {
        colours[static_cast<size_t>(i + 1)] = {static_cast<GifByteType>(qRed(table[i])),
                                               static_cast<GifByteType>(qGreen(table[i])),
                                               static_cast<GifByteType>(qBlue(table[i]))};
    }
    int error = 0;
    // The false lets an existing file be overwritten, so the tool can be run again on the same
    // folder.
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) {
        return false;
    }
    // GifMakeMapObject accepts only powers of two, hence the full 256 entries even for a picture
    // with few colours.
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // Selects GIF89a, which the transparency extension needs; it has to be set before the screen
    // descriptor writes the header.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, argb.width(), argb.height(), 8, 0, map);
    GraphicsControlBlock control{};
    control.TransparentColor = 0;
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    // A graphics control block applies to the image that follows it, so it must be written before
    // the image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    // Without a colour map of its own the image uses the global one from the screen descriptor.
    EGifPutImageDesc(gif, 0, 0, argb.width(), argb.height(), false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(argb.width()));
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            // GIF pixels are either clear or solid, so smoothed edges are cut at half: alpha 127
            // becomes clear, 128 is drawn in full colour.
            const bool clear = qAlpha(argb.pixel(x, y)) < 128;
            // Adds the same shift of one as the palette above. Index 255 would become 256, so it
            // is held at 255 and shares the colour of its neighbour.
            line[static_cast<size_t>(x)] = clear ? 0 : static_cast<GifPixelType>(qMin(indexed.pixelIndex(x, y) + 1, 255));
        }
        EGifPutLine(gif, line.data(), argb.width());
    }
    // The screen descriptor made its own copy of the map, so this one can go before the file is
    // closed.
    GifFreeMapObject(map);
    // Closing writes the end of the file and frees gif, so a failure here also means that the
    // picture is not complete.
    return EGifCloseFile(gif, &error) == GIF_OK;
}

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    return image;
}

// A page icon: a tile in the group's colour with a short label.
QImage tile(const QColor& colour, const QString& label, bool dog = false) {
    QImage image = blank(18, 18);
    QPainter p(&image);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(colour);
    // With dog set the tile is a taller sheet whose top right corner is cut off from (12, 1) to
    // (16, 5); otherwise it is a plain square.
    if (dog) {
        QPainterPath sheet;
        sheet.moveTo(2, 1);
        sheet.lineTo(12, 1);
        sheet.lineTo(16, 5);
        sheet.lineTo(16, 17);
        sheet.lineTo(2, 17);
        sheet.closeSubpath();
        p.drawPath(sheet);
    } else {
        p.drawRect(1, 1, 15, 15);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    // Longer labels get smaller letters to fit the tile: "T" is drawn at 11 pixels, "db" at 8 and
    // "rep" at 6. An empty label leaves the tile blank.
    font.setPixelSize(label.size() > 2 ? 6 : (label.size() > 1 ? 8 : 11));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(1, 1, 16, 16), Qt::AlignCenter, label);
    return image;
}

QImage anchor() {
    QImage image = blank(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x2A, 0x56), 2));
    p.drawEllipse(QRectF(7, 1.5, 4, 4));
    p.drawLine(9, 5, 9, 16);
    p.drawLine(5, 8, 13, 8);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 180 and sweeping 180 degrees gives the lower half, the arms of the anchor.
    p.drawArc(QRectF(3, 8, 12, 8), 180 * 16, 180 * 16);
    return image;
}

QImage triangle() {
    QImage image = blank(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x20, 0x20));
    p.drawPolygon(QPolygonF({QPointF(9, 2), QPointF(16, 15), QPointF(2, 15)}));
    return image;
}

QImage note() {
    QImage image = blank(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x80));
    p.drawEllipse(QRectF(2, 11, 6, 5));
    p.drawEllipse(QRectF(10, 9, 6, 5));
    p.setPen(QPen(QColor(0x20, 0x20, 0x80), 2));
    // The stems stand at the right edge of each head, and the last line joins their tops as a
    // beam.
    p.drawLine(QPointF(7.5, 13), QPointF(7.5, 3));
    p.drawLine(QPointF(15.5, 11), QPointF(15.5, 2));
    p.drawLine(QPointF(7.5, 3), QPointF(15.5, 2));
    return image;
}

// A player button: a raised face with its symbol.
QImage playerButton(int symbol) {
    QImage image = blank(28, 26);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    // One less than the image in each direction, so that the right and bottom edges of the outline
    // still fall inside it.
    p.drawRect(0, 0, 27, 25);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    switch (symbol) {
        case 0:  // play
            p.drawPolygon(QPolygonF({QPointF(10, 7), QPointF(19, 13), QPointF(10, 19)}));
            break;
        case 1:  // pause
            p.drawRect(9, 7, 3, 12);
            p.drawRect(16, 7, 3, 12);
            break;
        case 2:  // stop
            p.drawRect(9, 8, 10, 10);
            break;
        case 3:  // step
            p.drawPolygon(QPolygonF({QPointF(9, 7), QPointF(16, 13), QPointF(9, 19)}));
            p.drawRect(17, 7, 2, 12);
            break;
        // Mirrors the step symbol, with the bar on the left; any number other than 0 to 3 ends up
        // here.
        default:  // back
            p.drawPolygon(QPolygonF({QPointF(19, 7), QPointF(12, 13), QPointF(19, 19)}));
            p.drawRect(9, 7, 2, 12);
            break;
    }
    return image;
}

QImage linkCursor() {
    QImage image = blank(20, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    // The path runs clockwise from the tip of the raised finger at the top left, down its right
    // side, round the hand and back.
    hand.moveTo(6, 1);
    hand.lineTo(8, 1);
    hand.lineTo(8, 9);
    hand.lineTo(16, 10);
    hand.lineTo(17, 18);
    hand.lineTo(14, 22);
    hand.lineTo(6, 22);
    hand.lineTo(2, 14);
    hand.lineTo(5, 13);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing text with QFont needs a QGuiApplication, so it must exist before the first tile is
    // made.
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QColor text(0xFF, 0xFF, 0xE0), web(0xD8, 0xE8, 0xFF), data(0xE0, 0xFF, 0xE0), place(0xFF, 0xE8, 0xD0);
    // The first member becomes the file name, so "nota" is written as nota.gif. Labels may repeat:
    // ">>" stands on both lancia and dbsalto, which differ in the group's colour.
    const std::vector<std::pair<QString, QImage>> pictures = {
        {"notepad", tile(text, "T", true)},  {"binary", tile(text, "01", true)},  {"html", tile(web, "<>")},
        {"lancia", tile(web, ">>")},         {"ancora", anchor()},                {"hidden", tile(text, "h")},
        {"dinhtml", tile(web, "d<>")},       {"dinlist", tile(web, "dL")},        {"iniziof", tile(place, "F")},
        {"nota", note()},                    {"foglio", tile(text, "", true)},    {"fogliolk", tile(text, "lk", true)},
        {"imagelk", tile(place, "im")},      {"fond", tile(place, "bg")},         {"xcoord", tile(place, "x")},
        {"ycoord", tile(place, "y")},        {"triang", triangle()},              {"par", tile(text, "P")},
        {"dbdb", tile(data, "db")},          {"dbquery", tile(data, "?")},        {"dbbegin", tile(data, "|<")},
        {"dbend", tile(data, ">|")},         {"dbcount", tile(data, "#")},        {"dbfirst", tile(data, "1")},
        {"dblast", tile(data, "n")},         {"dbtesto", tile(data, "T")},        {"dbrep", tile(data, "rep")},
        {"dbsalto", tile(data, ">>")},       {"btplay", playerButton(0)},         {"btpause", playerButton(1)},
        {"btstop", playerButton(2)},         {"btstep", playerButton(3)},         {"btback", playerButton(4)},
        {"linkcur", linkCursor()},
    };
    // Stops at the first picture that cannot be written; those before it stay on disk.
    for (const auto& [name, image] : pictures) {
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".gif");
        if (!writeGif(image, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
