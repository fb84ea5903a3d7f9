/*
 * Checks the panel from outside: its properties, its caption during visible and hidden runs, event
 * handling within a run, and the drawn text. Streams connects a panel to in-memory buffers, and
 * RecordingPanel logs the caption at each paint, so a test can tell which progress texts really
 * reached the screen.
 */
#include "reader/engine/views/lzrw1_panel.h"

#include "platform/testsupport/test_env.h"
#include "reader/engine/codec/tests/codec_samples.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using engine::TCompressMode;
using engine::Tlzrw1;

// Records the caption each time the panel is painted.
class RecordingPanel : public Tlzrw1 {
public:
    QStringList painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Logged before the base class draws, so the list holds exactly the text this paint shows.
        painted << Caption();
        Tlzrw1::paintEvent(event);
    }
};

// The buffers point at the byte arrays, so the arrays are declared first, and the panel is handed
// the buffers' addresses. The object must therefore stay alive for as long as the panel runs on
// it.
struct Streams {
    QByteArray inputData;
    QByteArray outputData;
    QBuffer input{&inputData};
    QBuffer output{&outputData};

    Streams(Tlzrw1& panel, const QByteArray& data) : inputData(data) {
        input.open(QIODevice::ReadOnly);
        output.open(QIODevice::WriteOnly);
        panel.setUseStream(true);
        panel.setInputStream(&input);
        panel.setOutputStream(&output);
    }
};

TEST(Lzrw1Panel, StartsWithTheComponentDefaultsAsPublishedProperties) {
    Tlzrw1 panel;
    EXPECT_EQ(panel.property("CompressMode").toString(), "Good");
    EXPECT_EQ(panel.property("UseStream").toBool(), false);
    EXPECT_EQ(panel.property("Threshold").toInt(), 40);
    EXPECT_TRUE(panel.Caption().isEmpty());

    // Q_ENUM makes the enum's names known to the property system, so the string "Auto" converts to
    // the mode.
    ASSERT_TRUE(panel.setProperty("CompressMode", "Auto"));
    EXPECT_EQ(panel.CompressMode(), TCompressMode::Auto);

    panel.Loaded(true);
    EXPECT_EQ(panel.Caption(), "LZRW1/KH Compressor / Decompressor");
    panel.Loaded(false);
    EXPECT_TRUE(panel.Caption().isEmpty());
}

TEST(Lzrw1Panel, VisiblePanelPaintsEveryProgressTextAtOnce) {
    RecordingPanel panel;
    panel.show();
    const QByteArray data = codec_samples::make(codec_samples::Kind::Text, 40000);
    Streams streams(panel, data);
    panel.setCompressMode(TCompressMode::Fast);
    // Drops paints caused by show(), leaving those of the run alone.
    panel.painted.clear();

    const int32_t written = panel.Compress();

    ASSERT_EQ(written, streams.outputData.size());
    // One progress text after the read, one after the write, per block.
    EXPECT_TRUE(panel.painted.contains("(LZRW1/KH) Bytes in : 32768 Bytes out : 8"));
    // The second block holds the remaining 40000 - 32768 = 7232 bytes, so the text after its write
    // carries both totals.
    EXPECT_TRUE(panel.painted.contains("(LZRW1/KH) Bytes in : 40000 Bytes out : " + QString::number(written)));
    // Whole-number division cuts the percentage off: 16999 bytes written would read 42%, not
    // 42.5%.
    const QString result =
        "Lzrw1 : inputstream successfully compressed at " + QString::number(qint64{written} * 100 / 40000) + "%";
    ASSERT_FALSE(panel.painted.isEmpty());
    EXPECT_EQ(panel.painted.last(), result);
    EXPECT_EQ(panel.Caption(), result);

    // Decompressing shows its own result text.
    Tlzrw1 back;
    // Without show() the caption checked below would stay empty.
    back.show();
    Streams again(back, streams.outputData);
    EXPECT_EQ(back.Decompress(), 40000);
    EXPECT_EQ(again.outputData, data);
    EXPECT_EQ(back.Caption(),
              "LZrw1 : inputstream successfully decompressed at " + QString::number(40000 * 100 / written) + "%");
}

TEST(Lzrw1Panel, HiddenPanelKeepsItsCaption) {
    RecordingPanel panel;
    panel.Loaded(false);
    Streams streams(panel, QByteArray(1000, 'x'));
    EXPECT_EQ(panel.Advise(), TCompressMode::Good);
    panel.Compress();
    EXPECT_TRUE(panel.Caption().isEmpty());
    EXPECT_TRUE(panel.painted.isEmpty());
}

TEST(Lzrw1Panel, PendingEventsAreHandledDuringARun) {
    Tlzrw1 panel;
    Streams streams(panel, QByteArray(100, 'a'));
    bool handled = false;
    // A zero timer fires as soon as events are handled, but not before.
    QTimer::singleShot(0, &panel, [&] { handled = true; });
    panel.Compress();
    // No event loop ran outside Compress, so only the run itself can have handled it.
    EXPECT_TRUE(handled);
}

TEST(Lzrw1Panel, CaptionIsDrawnCentredOnThePanel) {
    Tlzrw1 panel;
    // Twice the preferred width leaves the outer columns free of text.
    panel.resize(panel.sizeHint().width() * 2, panel.sizeHint().height());
    panel.setCaption("LZRW1/KH Compressor / Decompressor");
    const QImage image = panel.grab().toImage();
    const QString snapshots = qEnvironmentVariable("TARN_SNAPSHOT_DIR");
    if (!snapshots.isEmpty()) image.save(QDir(snapshots).filePath("lzrw1_panel.png"));

    // Text pixels lie in the middle band only, away from the bevel.
    const QRgb background = image.pixel(image.width() / 2, 3);
    // Counts the pixels in columns from..to-1 that differ from the background, leaving out four
    // rows at the top and bottom for the bevel.
    auto inkInColumns = [&](int from, int to) {
        int ink = 0;
        for (int x = from; x < to; ++x)
            for (int y = 4; y < image.height() - 4; ++y)
                if (image.pixel(x, y) != background) ++ink;
        return ink;
    };
    const int w = image.width();
    EXPECT_GT(inkInColumns(w / 3, 2 * w / 3), 0);
    // In an image 370 pixels wide, columns 4..36 here and 333..365 below must be empty, while the
    // middle third 123..245 holds text.
    EXPECT_EQ(inkInColumns(4, w / 10), 0);
    EXPECT_EQ(inkInColumns(w - w / 10, w - 4), 0);
}

}  // namespace
