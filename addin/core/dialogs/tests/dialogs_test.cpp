/*
 * Drives both dialog classes without a user: ScriptedDialogs holds prepared replies and records
 * the requests it receives. Each test queues its replies first, then calls the class and compares
 * both sides, what the dialog was asked and what the caller got back. The file tests cover the
 * modes, cancelling, masks and the parts of a chosen name. The colour test covers the flags, the
 * byte order and how long custom colours last.
 */
#include "addin/core/dialogs/color_dialog.h"
#include "addin/core/dialogs/file_dialog.h"

#include "platform/sysinfo/colors.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>
#include <functional>

using addin::CFileDialog;
using addin::ColorDialog;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::dialogs::Reply;

namespace {

// An accepted reply with these files; the overload below does the same for a colour.
Reply chose(const QStringList& files) {
    Reply reply(Button::Ok);
    reply.files = files;
    return reply;
}

// Without custom colours the reply's list is empty, and the dialog object keeps the ones it had.
Reply chose(quint32 rgba, QList<quint32> custom = {}) {
    Reply reply(Button::Ok);
    reply.colour = rgba;
    reply.customColours = std::move(custom);
    return reply;
}

}  // namespace

TEST(FileDialog, RunsByModeAndAnswersTheChosenNames) {
    struct Case {
        const char* name;
        std::function<void(CFileDialog&)> setUp;
        std::optional<Kind> shown;  // nothing: no dialog at all
        Reply reply;
        QVariant expected;
        qint32 lastError;
        bool multiple;              // what the dialog was asked for
        QStringList filters;
    };
    const QStringList allFiles{"All Files (*.*) (*)"};
    const Case cases[] = {
        {"open one", [](CFileDialog& d) { d.setDialogMode(1); }, Kind::OpenFile, chose({"/docs/a.txt"}),
         QString("/docs/a.txt"), 0, false, allFiles},
        {"open several",
         [](CFileDialog& d) {
             d.setDialogMode(1);
             d.setAllowMultiSelect(true);
             d.setMask("Texts|*.txt|Letters (*.doc;*.dot)|*.doc;*.dot");
         },
         Kind::OpenFile, chose({"/docs/a.txt", "/docs/b.txt"}), QStringList{"/docs/a.txt", "/docs/b.txt"}, 0, true,
         QStringList{"Texts (*.txt)", "Letters (*.doc;*.dot) (*.doc *.dot)"}},
        {"flags 0 after the mode: no multiple bit",
         [](CFileDialog& d) {
             d.setDialogMode(1);
             d.setAllowMultiSelect(true);
             // Clearing the flags after the mode makes Filename() use the mode's defaults, without
             // the multi-select bit. The request is then for one file, yet the answer is a list of
             // one.
             d.setFlags(0);
         },
         Kind::OpenFile, chose({"/docs/a.txt"}), QStringList{"/docs/a.txt"}, 0, false, allFiles},
        {"save", [](CFileDialog& d) { d.setDialogMode(2); }, Kind::SaveFile, chose({"/docs/new.doc"}),
         QString("/docs/new.doc"), 0, false, allFiles},
        {"cancel", [](CFileDialog& d) { d.setDialogMode(1); }, Kind::OpenFile, Reply(Button::Cancel), QString(""),
         CFileDialog::kCancelled, false, allFiles},
        {"no mode", [](CFileDialog& d) { d.setDialogMode(3); }, std::nullopt, Reply(), QString(""),
         CFileDialog::kCancelled, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the requests seen belong to that case alone. The reply must be
        // queued before Filename() is called.
        testsupport::ScriptedDialogs dialogs;
        if (c.shown) dialogs.expect(*c.shown, c.reply);
        CFileDialog dialog;
        // Set before the case's own set-up, so that it can be checked both as the start folder and
        // as a setting that a cancel wipes out.
        dialog.setPath("/start");
        c.setUp(dialog);
        EXPECT_EQ(dialog.Filename(), c.expected);
        EXPECT_EQ(dialog.LastError(), c.lastError);
        if (c.shown) {
            // An assert, because the lines below read the first request and there must be one.
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_EQ(dialogs.seen()[0].multiple, c.multiple);
            EXPECT_EQ(dialogs.seen()[0].nameFilters, c.filters);
            EXPECT_EQ(dialogs.seen()[0].initialText, "/start");
        }
        if (c.lastError != 0) {
            // "/start" was set above, so an empty path shows that the settings were cleared.
            EXPECT_EQ(dialog.Path(), "");
        }
    }
}

TEST(FileDialog, FlagsAndTheChosenFilesParts) {
    CFileDialog dialog;
    dialog.setDialogMode(1);
    EXPECT_EQ(dialog.Flags(), 0x8180C);
    dialog.setDialogMode(2);
    EXPECT_EQ(dialog.Flags(), 0x8280E);
    dialog.setDialogMode(0);
    EXPECT_EQ(dialog.Flags(), 0);

    dialog.setDialogMode(1);
    dialog.setFilename(42);  // not a text: ignored
    // A long name is kept whole.
    const QString longName = "/docs/" + QString(300, 'x') + ".txt";
    testsupport::ScriptedDialogs dialogs;
    // Two replies, taken in order by the two calls of Filename() below.
    dialogs.expect(Kind::OpenFile, chose({"/docs/a.txt"})).expect(Kind::OpenFile, chose({longName}));
    EXPECT_EQ(dialog.Filename(), QString("/docs/a.txt"));
    // With no path set and 42 ignored, the dialog has nothing to start from.
    EXPECT_EQ(dialogs.seen()[0].initialText, "");
    // Comes from the open mode's flags: 0x8180C contains the bit 0x1000.
    EXPECT_TRUE(dialogs.seen()[0].fileMustExist);
    EXPECT_EQ(dialog.Path(), "/docs/");
    EXPECT_EQ(dialog.Extension(), "txt");
    EXPECT_EQ(dialog.FileTitle(), "a.txt");
    EXPECT_EQ(dialog.FileOffset(), 6);
    EXPECT_EQ(dialog.ExtensionOffset(), 8);
    EXPECT_EQ(dialog.Filename(), QVariant(longName));
    EXPECT_EQ(CFileDialog::GetFileTitle("/docs/Brief aan Jansen.doc"), "Brief aan Jansen.doc");
}

TEST(ColorDialog, CustomColoursAndFlags) {
    ColorDialog dialog;
    EXPECT_EQ(dialog.CustomColor(16), -1);
    EXPECT_EQ(dialog.CustomColor(-1), -1);
    EXPECT_EQ(dialog.CustomColor(0), qint32(platform::sysinfo::storedFromColor(platform::sysinfo::systemColor(0))));
    const qint32 before = dialog.CustomColor(15);
    dialog.setCustomColor(16, 0x123456);
    // Slot 15 is the last one, so a write to 16 that was not ignored might have shown up here.
    EXPECT_EQ(dialog.CustomColor(15), before);
    dialog.setCustomColor(3, 0x0000FF);  // red

    testsupport::ScriptedDialogs dialogs;
    QList<quint32> custom;
    // Greys have equal red, green and blue, so they read the same in RGBA and in stored order:
    // grey 5 is 0x050505 either way.
    for (int i = 0; i < 16; ++i) custom << QColor(i, i, i).rgba();
    dialogs.expect(Kind::Colour, chose(QColor(0, 0, 255).rgba(), custom)).expect(Kind::Colour, Button::Cancel);
    qint32 colour = 0x00FF00;  // green
    EXPECT_TRUE(dialog.VBChooseColor(colour, true, true, false));
    EXPECT_EQ(colour, 0xFF0000);  // blue as 0x00BBGGRR
    EXPECT_EQ(dialog.lastFlags(), 0x103);
    EXPECT_EQ(dialog.APIReturn(), 1);
    EXPECT_EQ(QColor::fromRgba(dialogs.seen()[0].colour), QColor(0, 255, 0));
    // The red set in slot 3 before the run, 0x0000FF in stored order, must reach the dialog as
    // real red. The reply then replaces it with a grey.
    EXPECT_EQ(QColor::fromRgba(dialogs.seen()[0].customColours[3]), QColor(255, 0, 0));
    // What the user defined stays for the next run of this instance only.
    EXPECT_EQ(dialog.CustomColor(5), 0x050505);
    // A new object starts from the desktop's colours again, untouched by the greys the first one
    // received.
    EXPECT_EQ(ColorDialog().CustomColor(5), qint32(platform::sysinfo::storedFromColor(platform::sysinfo::systemColor(5))));

    EXPECT_FALSE(dialog.VBChooseColor(colour, false, false, true));
    EXPECT_EQ(colour, -1);
    // Solid colours with preventFullOpen: 0x1 + 0x80 + 0x4 = 0x85.
    EXPECT_EQ(dialog.lastFlags(), 0x85);
    EXPECT_EQ(dialog.APIReturn(), 0);
    EXPECT_EQ(dialog.ExtendedError(), 0);
    // The second request carries the greys of the first reply, so they were kept between the runs
    // and converted back correctly.
    EXPECT_EQ(QColor::fromRgba(dialogs.seen()[1].customColours[5]), QColor(5, 5, 5));
}
