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

const QColor kOrange(0xFF, 0x80, 0x00);
const QColor kMagenta(0xFF, 0x00, 0xFF);
const QColor kNavy(0x1F, 0x2A, 0x56);

void drawIcon(const QString& path) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 32, 32);
    g.setColorAt(0, kOrange);
    g.setColorAt(1, kMagenta);
    p.setBrush(g);
    p.setPen(QPen(kNavy, 1.5));
    p.drawRoundedRect(QRectF(2, 4, 28, 24), 4, 4);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(7, 9, 8, 8));
    p.drawRoundedRect(QRectF(5, 18, 12, 6), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(19, 12, 26, 12);
    p.drawLine(19, 17, 26, 17);
    p.drawLine(19, 22, 24, 22);
    p.end();
    image.save(path);
}

void drawLogo(const QString& path) {
    QImage image(360, 130, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 360, 0);
    g.setColorAt(0, kOrange);
    g.setColorAt(1, kMagenta);
    p.fillRect(image.rect(), g);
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

QImage drawFrame(int frame, int frames) {
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The post box: a red box on a post, its slot on the front.
    p.fillRect(QRect(70, 40, 6, 24), kPalette[5]);
    p.fillRect(QRect(60, 14, 26, 28), kPalette[2]);
    p.fillRect(QRect(63, 22, 20, 4), kPalette[6]);
    p.fillRect(QRect(0, 62, 96, 2), kPalette[7]);
    // The letter flies from the left into the slot and disappears.
    const double t = double(frame) / (frames - 1);
    if (t < 0.85) {
        const int x = int(4 + t / 0.85 * 58);
        const int y = int(34 - 12 * std::sin(t / 0.85 * 3.14159) + (t / 0.85) * -10);
        const int width = t > 0.7 ? 20 - int((t - 0.7) / 0.15 * 14) : 20;
        p.fillRect(QRect(x, y, width, 13), kPalette[3]);
        p.setPen(kPalette[1]);
        p.drawRect(QRect(x, y, width - 1, 12));
        p.drawLine(x, y, x + width / 2, y + 7);
        p.drawLine(x + width / 2, y + 7, x + width - 1, y);
        p.fillRect(QRect(x + width - 6, y + 2, 4, 4), kOrange);
    }
    p.end();
    return image;
}

int nearest(QRgb rgb) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < kPalette.size(); ++i) {
        const int dr = qRed(rgb) - kPalette[i].red();
        const int dg = qGreen(rgb) - kPalette[i].green();
        const int db = qBlue(rgb) - kPalette[i].blue();
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

bool drawAnimation(const QString& path) {
    const int frames = 12;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) {
        return false;
    }
    GifColorType colours[8];
    for (size_t i = 0; i < kPalette.size(); ++i) {
        colours[i] = {GifByteType(kPalette[i].red()), GifByteType(kPalette[i].green()),
                      GifByteType(kPalette[i].blue())};
    }
    ColorMapObject* map = GifMakeMapObject(8, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 96, 64, 8, 0, map);
    GifByteType loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    GifByteType loopCount[] = {1, 0, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, sizeof loop, loop);
    EGifPutExtensionBlock(gif, sizeof loopCount, loopCount);
    EGifPutExtensionTrailer(gif);
    for (int f = 0; f < frames; ++f) {
        const QImage image = drawFrame(f, frames);
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = f == frames - 1 ? 60 : 12;  // hundredths of a second
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType block[4];
        EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
    drawIcon(folder + "/icon101.png");
    drawLogo(folder + "/CarrowAndTesselLogo.jpg");
    if (!drawAnimation(folder + "/BriefNaarPostbus.gif")) {
        std::fprintf(stderr, "cannot write the animation\n");
        return 1;
    }
    return 0;
}
