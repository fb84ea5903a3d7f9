// The about box: its pictures (drawn here), the version, the frame swap, the scroller of
// the about text and the credits, and the hidden picture.

#include "reader/app/about_box.h"

#include "reader/app/localiser.h"

#include "reader/app/startup.h"
#include "reader/engine/util/system_facts.h"

#include <QCloseEvent>
#include <cmath>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>

namespace readerapp {

namespace {

// Each tick moves the text two pixels, so 18 ms gives about 111 pixels a second. A 16-pixel line
// passes in 8 ticks, or 144 ms. Used only when the constructor gets no timer of its own.
constexpr int kScrollInterval = 18;  // ms
// Ten lines of 16 pixels nearly fill the 150-pixel area. At 12 pixels they cover 120 at most, so
// lower lines first appear above the bottom edge.
constexpr int kScrollLines = 10;     // drawn at most at once
const QSize kBoxSize(420, 300);
// The splash, the scroller and the hidden picture share this place and size, so each covers the
// one below it exactly. Their drawing code uses fixed coordinates that assume 260 by 150.
const QRect kPictureArea(144, 100, 260, 150);
const QColor kInk(0x1b, 0x2a, 0x3a);
const QColor kGold(0xd9, 0xa4, 0x41);
const QColor kParchment(0xf6, 0xef, 0xdc);

// The fill is not optional: a new QPixmap of a given size has undefined contents until something
// is painted on it.
QPixmap canvas(QSize size, QColor fill = Qt::transparent) {
    QPixmap picture(size);
    picture.fill(fill);
    return picture;
}

// Deep blue fading to teal, with faint diagonal hatching.
QPixmap backgroundPicture() {
    QPixmap picture = canvas(kBoxSize);
    QPainter painter(&picture);
    QLinearGradient fade(0, 0, 0, kBoxSize.height());
    fade.setColorAt(0, QColor(0x12, 0x2c, 0x4a));
    fade.setColorAt(1, QColor(0x1f, 0x5e, 0x63));
    painter.fillRect(picture.rect(), fade);
    painter.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // Each line climbs to the right by the full height, so the first must start 300 pixels left of
    // the box. Starting at 0 would leave the upper left triangle without hatching.
    for (int x = -kBoxSize.height(); x < kBoxSize.width(); x += 14)
        painter.drawLine(x, kBoxSize.height(), x + kBoxSize.height(), 0);
    return picture;
}

// A gold ring around the maker's monogram.
QPixmap makerLogoPicture() {
    QPixmap picture = canvas({72, 72});
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(36, 30, 40);
    glow.setColorAt(0, QColor(0x2b, 0x4c, 0x6f));
    glow.setColorAt(1, kInk);
    painter.setBrush(glow);
    painter.setPen(QPen(kGold, 4));
    // The 4-pixel pen is centred on the outline and reaches 2 pixels beyond it. The circle of 64
    // thus takes up 2 to 70 of the 72 pixels and is not cut off.
    painter.drawEllipse(4, 4, 64, 64);
    painter.setPen(kGold);
    QFont font(QStringLiteral("DejaVu Serif"), 17, QFont::Bold);
    painter.setFont(font);
    painter.drawText(QRect(4, 4, 64, 64), Qt::AlignCenter, QStringLiteral("C&T"));
    return picture;
}

// An open book beside the product's name.
QPixmap productLogoPicture() {
    QPixmap picture = canvas({300, 56});
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath left;
    left.moveTo(28, 14);
    left.cubicTo(20, 8, 8, 8, 4, 12);
    left.lineTo(4, 44);
    left.cubicTo(8, 40, 20, 40, 28, 46);
    QPainterPath right;
    right.moveTo(28, 14);
    right.cubicTo(36, 8, 48, 8, 52, 12);
    right.lineTo(52, 44);
    right.cubicTo(48, 40, 36, 40, 28, 46);
    painter.setPen(QPen(kGold, 2));
    painter.setBrush(kParchment);
    painter.drawPath(left);
    painter.drawPath(right);
    painter.drawLine(28, 14, 28, 46);
    painter.setPen(QColor(255, 255, 255));
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 26, QFont::Bold));
    painter.drawText(QRect(64, 0, 236, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tarnview"));
    return picture;
}

QPixmap badgePicture() {
    QPixmap picture = canvas({120, 22});
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kGold);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 119, 21), 10, 10);
    painter.setPen(kInk);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("e-book reader"));
    return picture;
}

// A stack of three books.
QPixmap bookStackPicture() {
    QPixmap picture = canvas({110, 120});
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor covers[] = {QColor(0x8e, 0x2c, 0x2c), QColor(0x2e, 0x6b, 0x3f), QColor(0x35, 0x4f, 0x8f)};
    for (int i = 0; i < 3; ++i) {
        // Counts from the bottom book upwards. Each next book is 28 pixels higher and 4 pixels
        // narrower at both ends, so the stack stays centred on x = 54: the first spans 8 to 100,
        // the last 16 to 92.
        const QRectF book(8 + i * 4, 84 - i * 28, 92 - i * 8, 24);
        painter.setPen(QPen(kInk, 1.5));
        painter.setBrush(covers[i]);
        painter.drawRoundedRect(book, 3, 3);
        painter.setBrush(kParchment);
        painter.drawRect(QRectF(book.right() - 10, book.top() + 3, 8, book.height() - 6));
        painter.setPen(QPen(kGold, 2));
        painter.drawLine(QPointF(book.left() + 10, book.center().y()), QPointF(book.right() - 18, book.center().y()));
    }
    return picture;
}

QPixmap starPicture() {
    QPixmap picture = canvas({32, 32});
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF star;
    // Ten corners 36 degrees apart, alternately 15 and 6 pixels from the centre, make the five
    // points. The first angle is a quarter turn, which puts a point at the top, (16, 1); the sine
    // is subtracted because y grows downwards.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 6 : 15;
        const double angle = M_PI / 2 + i * M_PI / 5;
        star << QPointF(16 + radius * std::cos(angle), 16 - radius * std::sin(angle));
    }
    painter.setBrush(kGold);
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(star);
    return picture;
}

// The splash picture: an open book with lines of text under a rising sun.
QPixmap splashPicture() {
    QPixmap picture = canvas(kPictureArea.size());
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, picture.height());
    sky.setColorAt(0, QColor(0xf3, 0xc9, 0x7a));
    sky.setColorAt(1, QColor(0xe0, 0x7a, 0x4f));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(0xff, 0xec, 0xb3));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(130, 70), 38, 38);
    const int w = picture.width();
    // Both pages start and end on the spine at x = 130, from y = 78 to 144, and the right one
    // mirrors the left. Changing a control point of one needs the same change in the other.
    QPainterPath left;
    left.moveTo(w / 2, 78);
    left.cubicTo(w / 2 - 40, 62, w / 2 - 90, 66, 20, 76);
    left.lineTo(20, 140);
    left.cubicTo(w / 2 - 90, 130, w / 2 - 40, 128, w / 2, 144);
    QPainterPath right;
    right.moveTo(w / 2, 78);
    right.cubicTo(w / 2 + 40, 62, w / 2 + 90, 66, w - 20, 76);
    right.lineTo(w - 20, 140);
    right.cubicTo(w / 2 + 90, 130, w / 2 + 40, 128, w / 2, 144);
    painter.setPen(QPen(kInk, 2));
    painter.setBrush(kParchment);
    painter.drawPath(left);
    painter.drawPath(right);
    painter.setPen(QPen(QColor(0x9a, 0x8c, 0x70), 1.5));
    for (int line = 0; line < 5; ++line) {
        const int y = 88 + line * 10;
        painter.drawLine(34, y, w / 2 - 14, y + 2);
        painter.drawLine(w / 2 + 14, y + 2, w - 34, y);
    }
    return picture;
}

// The scroller area at rest: parchment with a thin gold rule.
QPixmap scrollerPicture() {
    QPixmap picture = canvas(kPictureArea.size(), kParchment);
    QPainter painter(&picture);
    painter.setPen(QPen(kGold, 2));
    // The rectangle is drawn inside the edges so that the two-pixel pen stays within the picture.
    painter.drawRect(picture.rect().adjusted(1, 1, -2, -2));
    painter.setPen(kInk);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 10, QFont::StyleItalic));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Click a logo"));
    return picture;
}

// Shown by Alt+V, V: a tern over the water.
QPixmap hiddenPicture() {
    QPixmap picture = canvas(kPictureArea.size(), QColor(0x9f, 0xd3, 0xe6));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 110, picture.width(), 40), QColor(0x2f, 0x6f, 0x9a));
    QPainterPath bird;
    // The first two curves run along the top of the wings from left to right, the last two return
    // along the underside to the starting point, which closes the shape for the brush.
    bird.moveTo(70, 60);
    bird.quadTo(110, 30, 130, 62);
    bird.quadTo(150, 30, 190, 60);
    bird.quadTo(150, 48, 130, 72);
    bird.quadTo(110, 48, 70, 60);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(kInk, 2));
    painter.drawPath(bird);
    painter.setBrush(kInk);
    painter.drawEllipse(QPointF(130, 66), 4, 4);
    return picture;
}

// The label is exactly as large as its picture, so clicks beside the picture go to whatever lies
// beneath. The parent owns the label.
QLabel* pictureLabel(QWidget* parent, const char* name, const QPixmap& picture, QPoint at) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(picture);
    label->setGeometry(QRect(at, picture.size()));
    return label;
}

}  // namespace

std::optional<ProgramVersion> ParseProgramVersion(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (text.trimmed().isEmpty() || parts.size() > 4) return std::nullopt;
    quint32 numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint number = parts[i].toUInt(&ok);
        if (!ok || number > 0xFFFF) return std::nullopt;
        numbers[i] = number;
    }
    ProgramVersion version;
    version.text = QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
    version.packed = (numbers[0] << 24) + (numbers[1] << 16) + numbers[2] * 256 + numbers[3];
    return version;
}

const ProgramVersion& CurrentProgramVersion() {
    // Evaluated on the first call and then kept, so the application's version must be set before
    // anything asks for it; a later change is not seen.
    static const ProgramVersion version =
        ParseProgramVersion(QCoreApplication::applicationVersion()).value_or(ProgramVersion{"4.0.0.0", 4u << 24});
    return version;
}

QStringList TFabout::Credits() {
    // The blank lines let the text start lower in the area: seven lines of 12 pixels put the
    // heading 84 pixels down, from where it moves up.
    QStringList lines(7, QString());
    lines << QStringLiteral("Credits:") << QString() << QStringLiteral("Maren Tessel") << QStringLiteral("Idris Carrow")
          << QStringLiteral("Yolande Brisk") << QStringLiteral("Ottavio Senn") << QStringLiteral("Priya Halloran");
    return lines;
}

QStringList TFabout::AboutText() {
    // Four blank lines of 16 pixels start this text 64 pixels down.
    QStringList lines(4, QString());
    lines << QStringLiteral("Scrivolt AEH e-book authoring") << QStringLiteral("Hand this reader on freely")
          << QStringLiteral("with the books made for it.") << QString() << QStringLiteral("Carrow and Tessel")
          << QStringLiteral("14 Ropewalk Lane") << QStringLiteral("Harrowmouth");
    return lines;
}

// Creates the parts hidden or shown as a splash needs them; showEvent() later switches to the
// frame for the other cases. A null timer is replaced by a QtTickTimer with the default interval.
TFabout::TFabout(Use use, QWidget* parent, bool lowColour, std::unique_ptr<TickTimer> timer)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      use_(use),
      lowColour_(lowColour),
      timer_(timer ? std::move(timer) : std::make_unique<QtTickTimer>(kScrollInterval)) {
    setObjectName(QStringLiteral("Fabout"));
    setFixedSize(kBoxSize);
    timer_->OnTick = [this] { Tick(); };

    // The order of creation is the stacking order, as a later child lies above earlier ones. The
    // background must come first, and the splash picture must follow the scroller picture so that
    // hiding it uncovers the scroller. The hidden picture comes after both.
    background_ = pictureLabel(this, "Image3", backgroundPicture(), {0, 0});
    shape1_ = new QFrame(this);
    shape1_->setObjectName(QStringLiteral("Shape1"));
    // The frame covers the whole box just above the background. Once it is shown, a press beside
    // the pictures reaches the frame and no longer the background.
    shape1_->setGeometry(rect());
    shape1_->setFrameShape(QFrame::Box);
    shape1_->setLineWidth(3);
    shape1_->setStyleSheet(QStringLiteral("#Shape1 { border: 3px solid #d9a441; }"));
    shape1_->hide();
    makerLogo_ = pictureLabel(this, "ImageLogo", makerLogoPicture(), {16, 16});
    productLogo_ = pictureLabel(this, "ImageProduct", productLogoPicture(), {100, 24});
    imageRd_ = pictureLabel(this, "ImageRd", badgePicture(), {16, 100});
    imageSS_ = pictureLabel(this, "ImageSS", bookStackPicture(), {20, 134});
    image4_ = pictureLabel(this, "Image4", scrollerPicture(), kPictureArea.topLeft());
    image2_ = pictureLabel(this, "Image2", splashPicture(), kPictureArea.topLeft());
    hidden_ = pictureLabel(this, "ImageHidden", hiddenPicture(), kPictureArea.topLeft());
    hidden_->hide();
    image1_ = pictureLabel(this, "Image1", starPicture(), {16, 262});
    image1_->hide();
    labelv_ = new QLabel(CurrentProgramVersion().text, this);
    labelv_->setObjectName(QStringLiteral("labelv"));
    labelv_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelv_->setStyleSheet(QStringLiteral("color: white;"));
    labelv_->setGeometry(284, 264, 120, 20);
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName(QStringLiteral("BOk"));
    ok_->setGeometry(330, 8, 80, 26);
    ok_->hide();
    connect(ok_, &QPushButton::clicked, this, &TFabout::Finish);
    (new TZdLanguager(this))->setLocalizationString(WindowBlock(objectName()));

    // The labels get mouse events before the box does, so the filter is what turns them into
    // actions. The badge, the hidden picture and the version label have no filter; a press on them
    // is ignored by the label and passes up to mousePressEvent(), which closes the box.
    for (QWidget* part : std::initializer_list<QWidget*>{background_, shape1_, makerLogo_, productLogo_, imageSS_,
                                                         image1_, image2_, image4_})
        part->installEventFilter(this);

    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

TFabout::~TFabout() {
    // The tick callback holds a bare pointer to this box, and lines_ and scroll_ are destroyed
    // before timer_, being declared after it. Ticking must therefore end before the members go.
    timer_->stop();
}

void TFabout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // An earlier scroll may have left the product logo hidden, so it is shown again each time the
    // box appears.
    imageRd_->show();
    productLogo_->show();
    // The modal box and a display with few colours start with the frame, so their logos scroll at
    // once. A splash on a rich display keeps its picture until the third activation.
    if (lowColour_ || use_ == Use::Info) SwapToFrame();
    // A splash on a rich display paints its pictures over what was there.
    setAttribute(Qt::WA_NoSystemBackground, use_ == Use::Splash && !lowColour_ && activations_ < 3);
}

void TFabout::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only gains are
    // counted. Gaining, losing, gaining, losing and gaining again makes three and brings the
    // frame. The count is not reset by closing the box, and repeating the swap on later
    // activations changes nothing.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    if (++activations_ >= 3) {
        SwapToFrame();
        setAttribute(Qt::WA_NoSystemBackground, false);
    }
}

// Hiding the splash picture uncovers the scroller at the same place, and the visible frame is what
// StartScroll() takes as leave to scroll.
void TFabout::SwapToFrame() {
    image2_->hide();
    shape1_->show();
}

void TFabout::StartScroll(const QStringList& lines, int pointSize, int lineHeight) {
    // Without the frame (or the star) shown the logos only close the box.
    if (!shape1_->isVisible() && !image1_->isVisible()) {
        Finish();
        return;
    }
    // A text already scrolling is simply replaced and starts again from the top.
    lines_ = lines;
    pointSize_ = pointSize;
    lineHeight_ = lineHeight;
    counter_ = 0;
    productLogo_->hide();
    imageSS_->hide();
    // A scroll_ that is not null marks a scroll in progress; Tick(), StopScroll() and the closing
    // code rely on this. The first tick fills it before it is shown.
    scroll_ = QPixmap(image4_->size());
    timer_->start();
}

void TFabout::Tick() {
    // Tick() is public and may be called with no scroll running, or after the box was closed; it
    // must then leave the label alone.
    if (scroll_.isNull()) return;
    ++counter_;
    // Half the line height is the number of ticks per line. The height must be even and at least
    // 2: an odd one would make the text jump a pixel at each line change, and less than 2 would
    // divide by zero below.
    const int half = lineHeight_ / 2;
    // The about text has 11 lines of 8 ticks each, so tick 88 still draws an empty white area and
    // tick 89 ends the scroll.
    if (counter_ > lines_.size() * half) {
        StopScroll();
        if (!image1_->isVisible()) productLogo_->show();
        return;
    }
    // Every tick moves the lines up by two pixels; a line leaves after half its height in
    // ticks.
    const int first = counter_ / half;
    scroll_.fill(Qt::white);
    QPainter painter(&scroll_);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Arial"), pointSize_));
    const QFontMetrics metrics(painter.font());
    for (int k = first; k < first + kScrollLines && k < lines_.size(); ++k) {
        const int top = (k - first) * lineHeight_ - (counter_ % half) * 2;
        painter.drawText(QRect(0, top, scroll_.width(), lineHeight_), Qt::AlignHCenter | Qt::AlignTop, lines_[k]);
    }
    // The painter must release the pixmap before the label takes its shared copy; otherwise the
    // data would be shared while still being painted on.
    painter.end();
    image4_->setPixmap(scroll_);
}

// Puts the resting picture back, but leaves the product logo to Tick(), which shows it only when
// the star is not visible. Without a running scroll it just stops the timer.
void TFabout::StopScroll() {
    timer_->stop();
    if (scroll_.isNull()) return;
    scroll_ = QPixmap();
    image4_->setPixmap(scrollerPicture());
}

// Unlike StopScroll() it does not redraw the scroller area, since the box is going away. Clearing
// scroll_ makes a late tick harmless to the label.
void TFabout::Finish() {
    timer_->stop();
    scroll_ = QPixmap();
    close();
}

bool TFabout::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        // A press on the frame closes the box; on the pictures only the click (the
        // release) counts.
        if (watched == shape1_) Finish();
        // The press is swallowed even when nothing happens. Passed on, it would be ignored by the
        // label, travel up to mousePressEvent() and close the box before the release could start a
        // scroll.
        return true;
    }
    if (type == QEvent::MouseButtonDblClick && watched == image1_) {
        StartScroll(Credits(), 8, 12);
        return true;
    }
    // From here on only releases matter. Neither the button nor the position is checked, so any
    // button counts, even if the pointer has left the picture since the press.
    if (type != QEvent::MouseButtonRelease) return QDialog::eventFilter(watched, event);
    if (watched == makerLogo_ || watched == image1_) {
        StartScroll(AboutText(), 12, 16);
        return true;
    }
    if (watched == productLogo_) {
        StartScroll(Credits(), 8, 12);
        return true;
    }
    // The frame is not listed because its press has already closed the box.
    if (watched == background_ || watched == image2_ || watched == image4_ || watched == imageSS_) {
        Finish();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFabout::mousePressEvent(QMouseEvent* event) {
    // A click anywhere else on the window closes it.
    event->accept();
    Finish();
}

void TFabout::keyPressEvent(QKeyEvent* event) {
    // The modifiers must be Alt alone; with Shift held as well the press is not counted. Repeats
    // of a held key are not told apart from new presses.
    if (event->key() == Qt::Key_V && event->modifiers() == Qt::AltModifier) {
        // Only the second such press ever shows the picture.
        if (++vPresses_ == 2) hidden_->show();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFabout::keyReleaseEvent(QKeyEvent* event) {
    // Releasing any key hides the picture, not just V, so letting go of Alt first is enough.
    hidden_->hide();
    QDialog::keyReleaseEvent(event);
}

void TFabout::closeEvent(QCloseEvent* event) {
    // Repeats what Finish() does because the window can also be closed without it, for example by
    // the window system.
    timer_->stop();
    scroll_ = QPixmap();
    QDialog::closeEvent(event);
}

void RegisterAboutSplash() {
    // The display is asked when the factory runs, not at registration. The splash has no parent,
    // so the returned pointer is its sole owner.
    SetSplashFactory(
        [] { return std::make_unique<TFabout>(TFabout::Use::Splash, nullptr, engine::DisplayIsLowColour()); });
}

}  // namespace readerapp
