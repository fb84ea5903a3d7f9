#include "reader/app/about_box.h"

#include "reader/app/main_form.h"
#include "reader/app/startup.h"
#include "reader/app/tests/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

using testing::ManualTimer;

void saveShot(QWidget& widget, const char* name) {
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at it
        widget.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + u'/' + QString::fromLatin1(name));
}

// A click as the user makes it: press and release on the part.
void click(QWidget* part) {
    QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(part->width() / 2, part->height() / 2));
}

}  // namespace

TEST(ProgramVersionTest, ReadsOneToFourNumbers) {
    struct Case {
        const char* text;
        std::optional<std::pair<const char*, quint32>> expected;
    };
    const Case cases[] = {
        {"1.2.3.4", std::pair{"1.2.3.4", 0x01020304u}},
        {"0.1.0", std::pair{"0.1.0.0", 0x00010000u}},
        {"4", std::pair{"4.0.0.0", 0x04000000u}},
        {"", std::nullopt},
        {"1.x", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ProgramVersion> version = ParseProgramVersion(QString::fromLatin1(c.text));
        ASSERT_EQ(version.has_value(), c.expected.has_value());
        if (!version) continue;
        EXPECT_EQ(version->text, c.expected->first);
        EXPECT_EQ(version->packed, c.expected->second);
    }
}

// The splash on a rich display shows its picture; on a display of few colours, and as the
// info box, the frame takes the picture's place; a splash swaps at its third activation.
TEST(AboutBoxTest, FrameTakesThePicturesPlaceWhereItMust) {
    struct Case {
        const char* what;
        TFabout::Use use;
        bool lowColour;
        bool framed;
    };
    const Case cases[] = {
        {"splash, rich display", TFabout::Use::Splash, false, false},
        {"splash, few colours", TFabout::Use::Splash, true, true},
        {"info box", TFabout::Use::Info, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFabout box(c.use, nullptr, c.lowColour, std::make_unique<ManualTimer>());
        box.show();
        EXPECT_EQ(box.Shape1()->isVisible(), c.framed);
        EXPECT_EQ(box.Image2()->isVisible(), !c.framed);
        EXPECT_TRUE(box.ProductLogo()->isVisible());
        EXPECT_FALSE(box.Image1()->isVisible());
        if (c.use == TFabout::Use::Splash && !c.lowColour) saveShot(box, "about-splash.png");
    }

    SetSplashFactory({});
    RegisterAboutSplash();
    std::unique_ptr<QWidget> splash = MakeSplash();
    auto* box = qobject_cast<TFabout*>(splash.get());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    QWidget other;
    other.show();
    box->show();
    for (int activation = 1; activation <= 3; ++activation) {
        EXPECT_FALSE(box->Shape1()->isVisible()) << "before activation " << activation;
        box->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_TRUE(box->isActiveWindow());
        other.activateWindow();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(box->Shape1()->isVisible());
    EXPECT_FALSE(box->Image2()->isVisible());
    SetSplashFactory({});
}

// Clicks: on the info box the logos scroll; on a splash whose frame is not shown they close
// it, as do the pictures and a press on the frame.
TEST(AboutBoxTest, ClicksScrollOrClose) {
    struct Case {
        const char* what;
        TFabout::Use use;
        QLabel* (TFabout::*part)() const;
        bool scrolls;
    };
    const Case cases[] = {
        {"maker's logo, info box", TFabout::Use::Info, &TFabout::MakerLogo, true},
        {"product logo, info box", TFabout::Use::Info, &TFabout::ProductLogo, true},
        {"maker's logo, splash", TFabout::Use::Splash, &TFabout::MakerLogo, false},
        {"splash picture", TFabout::Use::Splash, &TFabout::Image2, false},
        {"book stack, info box", TFabout::Use::Info, &TFabout::ImageSS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFabout box(c.use, nullptr, false, std::make_unique<ManualTimer>());
        box.show();
        click((box.*c.part)());
        EXPECT_EQ(box.isVisible(), c.scrolls);
        EXPECT_EQ(box.Scrolling(), c.scrolls);
        if (c.scrolls) {
            EXPECT_FALSE(box.ProductLogo()->isVisible());
            EXPECT_FALSE(box.ImageSS()->isVisible());
        }
    }
    TFabout box(TFabout::Use::Info, nullptr, false, std::make_unique<ManualTimer>());
    box.show();
    QTest::mousePress(box.Shape1(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(box.isVisible());
}

// Each tick moves the text up two pixels; after the last line the scroller stops and the
// product logo comes back.
TEST(AboutBoxTest, ScrollerMovesTheTextUpAndStops) {
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer& tick = *timer;
    TFabout box(TFabout::Use::Info, nullptr, false, std::move(timer));
    box.show();
    saveShot(box, "about-info.png");
    click(box.MakerLogo());
    ASSERT_TRUE(box.Scrolling());
    for (int i = 0; i < 20; ++i) tick.fire();
    saveShot(box, "about-scrolling.png");
    const QImage before = box.Image4()->pixmap().toImage();
    tick.fire();
    const QImage after = box.Image4()->pixmap().toImage();
    ASSERT_EQ(before.size(), after.size());
    int inked = 0;
    for (int y = 0; y + 2 < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            ASSERT_EQ(after.pixel(x, y), before.pixel(x, y + 2)) << x << "," << y;
            inked += qGray(after.pixel(x, y)) < 128;
        }
    }
    EXPECT_GT(inked, 20);

    // The about text has 11 lines of 16 pixels: 88 ticks in all.
    for (int i = 21; i < 88; ++i) tick.fire();
    EXPECT_TRUE(box.Scrolling());
    EXPECT_FALSE(box.ProductLogo()->isVisible());
    tick.fire();
    EXPECT_FALSE(box.Scrolling());
    EXPECT_TRUE(box.ProductLogo()->isVisible());
}

// Alt+V twice shows the hidden picture while the key is down; later presses do not.
TEST(AboutBoxTest, SecondAltVShowsTheHiddenPictureOnce) {
    TFabout box(TFabout::Use::Info, nullptr, false, std::make_unique<ManualTimer>());
    box.show();
    const bool expected[] = {false, true, false, false};
    for (bool shows : expected) {
        QTest::keyPress(&box, Qt::Key_V, Qt::AltModifier);
        EXPECT_EQ(box.HiddenPicture()->isVisible(), shows);
        QTest::keyRelease(&box, Qt::Key_V, Qt::AltModifier);
        EXPECT_FALSE(box.HiddenPicture()->isVisible());
    }
    saveShot(box, "about-hidden-released.png");
    QTest::keyPress(&box, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(box.HiddenPicture()->isVisible());
}

// The main window's first showing puts the splash's frame on; "&Info..." shows the about
// box modally, framed.
TEST(AboutBoxTest, MainWindowFramesTheSplashAndShowsTheInfoBoxModally) {
    setApplicationTitle(kReaderTitle);
    const QString book = testing::writeBook("books/About.aeh", 2);
    TMainForm window({book}, QFileInfo(book).path(), nullptr, nullptr, std::make_unique<ManualTimer>());
    auto splash = std::make_unique<TFabout>(TFabout::Use::Splash, nullptr, false, std::make_unique<ManualTimer>());
    TFabout& splashBox = *splash;
    splash->show();
    EXPECT_FALSE(splashBox.Shape1()->isVisible());
    window.AdoptSplash(std::move(splash), std::make_unique<ManualTimer>());
    window.show();
    EXPECT_TRUE(splashBox.Shape1()->isVisible());
    bool shown = false;
    bool framed = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TFabout*>(QApplication::activeModalWidget());
        shown = box != nullptr;
        if (!box) return;
        framed = box->Shape1()->isVisible();
        box->close();
    });
    // Should the box not be found, it still goes.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    window.findChild<QAction*>("Info1")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(framed);
}

}  // namespace readerapp
