// The widget probe's text lines: a widget that paints its own text lists its lines and
// links, which the probe gives in screen coordinates and only as far as they are in sight.
#include "platform/desktop/widget_probe.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QVariantList>
#include <QWidget>

namespace {

class PaintedPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE QVariantList probeTextLines() const {
        const auto entry = [](const char* kind, const char* text, QRect rect) {
            return QVariantMap{{"kind", kind}, {"text", text}, {"rect", rect}};
        };
        return {entry("line", "First line", QRect(10, 5, 300, 20)), entry("link", "Next page", QRect(200, 5, 110, 20)),
                entry("line", "Below the view", QRect(10, 500, 300, 20))};
    }
};

// The probe's entries of one kind: "text x y width height".
QStringList entries(const QString& kind) {
    QStringList out;
    for (const QString& line : platform::desktop::describeWidgets().split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() >= 9 && f[0] == kind) out << f.mid(3, 5).join(u' ');
    }
    return out;
}

TEST(WidgetProbeTest, PaintedLinesAndLinksAreListedOnTheScreenAsFarAsTheyShow) {
    QWidget window;
    window.setWindowTitle("Page window");
    window.setGeometry(100, 100, 250, 200);
    // The page is larger than the window, which shows its top left only.
    auto* page = new PaintedPage(&window);
    page->setGeometry(0, 0, 400, 600);
    window.show();
    const QPoint origin = page->mapToGlobal(QPoint(0, 0));
    const auto at = [&](const char* text, int x, int y, int w, int h) {
        return QString("%1 %2 %3 %4 %5").arg(text).arg(origin.x() + x).arg(origin.y() + y).arg(w).arg(h);
    };
    EXPECT_EQ(entries("line"), QStringList{at("First line", 10, 5, 240, 20)});
    EXPECT_EQ(entries("link"), QStringList{at("Next page", 200, 5, 50, 20)});
}

}  // namespace

#include "widget_probe_test.moc"
