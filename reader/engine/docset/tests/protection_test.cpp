/*
 * Builds small books with one protected page, opens them through TAEHset and checks the text
 * shown, the dialogs raised, the page record and the password file. Asking for a display copy is
 * what sets off the decoding, so the book and any stored password are written first, then the set
 * is loaded, the dialogs are scripted, and the copy is made last. Other tests call the key, decode
 * and forget functions directly, without a page view.
 */
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/docset/ini_text.h"
#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/engine/format/layout.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace engine {
namespace {

using namespace engine::testing;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::dialogs::Reply;
namespace L = layout;

const QByteArray Secret = z("<Z S0 >The secret text");
// What a display copy holds in place of the content when the page could not be opened.
const QByteArray WrongPass = z("<Z S0 >Wrong pass...");

// The page is the book's only object, so the tests reach it as GetPage(0).
QString bookWithProtectedPage(const QString& name, int level, const QByteArray& password, bool fast = false) {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan page = pageSpec("Locked", Secret);
    page.protection = aehbuild::Protection{level, password, fast};
    plan.objects = {page};
    return writeBook(name, plan);
}

// Loads the file anew on each call, so a check sees what was saved to disk and not a value still
// in memory.
QString storedPassword(const QString& book, int number) {
    return IniText::Load(EbookPasswordFile(book)).Value("globalpasswords", "pass" + QString::number(number));
}

// Loads the file before setting the entry so that passwords stored earlier are written back with
// the new one. ASSERT_TRUE needs a function returning void, and a failure leaves only this helper,
// not the calling test.
void storePassword(const QString& book, int number, const QString& password) {
    IniText ini = IniText::Load(EbookPasswordFile(book));
    ini.SetValue("globalpasswords", "pass" + QString::number(number), password);
    ASSERT_TRUE(ini.Save(EbookPasswordFile(book)));
}

// None means that no password prompt is scripted; the others script one prompt and say how it is
// answered.
enum class Answer { None, Cancel, Right, Wrong };

// In these rows the prompt appears when the file holds no password for the level. SESAME opens
// content sealed with sesame and stays stored in its own case. A right answer is saved, a cancel
// saves nothing, and a wrong password, typed or stored, brings an error box and leaves the entry
// empty. Success changes the protection byte from 3 to 131 and from 128 to 0, as adding 128 within
// one byte gives; after a failure it is still 3.
TEST(Protection, PageByteFileAndPromptTable) {
    struct Case {
        const char* name;
        int level;
        QString stored;  // in the ".erp" before opening
        Answer answer;
        bool passwordKoBox;
        QByteArray shown;
        int byteAfter;
        QString storedAfter;
    };
    const Case cases[] = {
        {"stored right", 3, "Sesame", Answer::None, false, Secret, 131, "Sesame"},
        {"stored other case", 3, "SESAME", Answer::None, false, Secret, 131, "SESAME"},
        {"asked right", 3, "", Answer::Right, false, Secret, 131, "sesame"},
        {"asked cancel", 3, "", Answer::Cancel, false, WrongPass, 3, ""},
        {"asked wrong", 3, "", Answer::Wrong, true, WrongPass, 3, ""},
        {"stored wrong", 3, "nope", Answer::None, true, WrongPass, 3, ""},
        {"level 128 uses pass0", 128, "", Answer::Right, false, Secret, 0, "sesame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, such as protstored_right.aeh, so a password saved by one
        // case cannot answer for the next.
        const QString book =
            bookWithProtectedPage(QString("prot%1.aeh").arg(c.name).replace(' ', '_'), c.level, "sesame");
        // Level 3 is looked up as pass3, but level 128 as pass0.
        const int number = c.level == 128 ? 0 : c.level;
        if (!c.stored.isEmpty()) {
            storePassword(book, number, c.stored);
        }
        TAEHset set;
        ASSERT_TRUE(set.LoadEbookFile(book));
        testsupport::ScriptedDialogs dialogs;
        switch (c.answer) {
            case Answer::None:
                break;
            case Answer::Cancel:
                dialogs.expect(Kind::PasswordPrompt, Button::Cancel);
                break;
            case Answer::Right:
                dialogs.expect(Kind::PasswordPrompt, Reply{Button::Ok, "sesame"});
                break;
            case Answer::Wrong:
                dialogs.expect(Kind::PasswordPrompt, Reply{Button::Ok, "tulip"});
                break;
        }
        if (c.passwordKoBox) {
            dialogs.expect(Kind::Error);
        }
        TAEHtesto* page = set.GetPage(0);
        // Decoding happens inside this call, so every expected dialog must be scripted before it.
        // It also changes the page itself, which is why the record is checked below and not just
        // the copy.
        auto copy = page->MakeDisplayCopy(false, nullptr, nullptr);
        EXPECT_EQ(copy->ContentBytes(), c.shown);
        EXPECT_EQ(page->Record().byteAt(L::page::Protection), c.byteAfter);
        EXPECT_EQ(storedPassword(book, number), c.storedAfter);
        if (c.answer != Answer::None) {
            EXPECT_EQ(dialogs.seen()[0].caption, "Scrivolt");
            EXPECT_EQ(dialogs.seen()[0].text, "Please insert password #" + QString::number(number));
        }
        if (c.shown == Secret) {
            // Decoded once: the next view asks nothing.
            EXPECT_EQ(page->MakeDisplayCopy(false, nullptr, nullptr)->ContentBytes(), Secret);
        }
    }
}

// A cancel must leave the sealed content as it was: the same page object, without a reload, opens
// at the second prompt.
TEST(Protection, ACancelledPromptLeavesThePageOpenableLater) {
    const QString book = bookWithProtectedPage("later.aeh", 2, "sesame", true);
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(book));
    TAEHtesto* page = set.GetPage(0);
    {
        // The block ends the first script before the second one is created.
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::PasswordPrompt, Button::Cancel);
        EXPECT_EQ(page->MakeDisplayCopy(false, nullptr, nullptr)->ContentBytes(), WrongPass);
    }
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::PasswordPrompt, Reply{Button::Ok, "SESAME"});
    EXPECT_EQ(page->MakeDisplayCopy(false, nullptr, nullptr)->ContentBytes(), Secret);
}

// The failed first view empties the stored entry, and that is what makes the second view prompt.
// If the wrong password stayed in the file, the page would keep failing without ever asking.
TEST(Protection, AStoredPasswordThatCannotDecompressIsAskedForAgain) {
    const QString book = bookWithProtectedPage("forgotten.aeh", 4, "sesame");
    storePassword(book, 4, "tulip");
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(book));
    TAEHtesto* page = set.GetPage(0);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        EXPECT_EQ(page->MakeDisplayCopy(false, nullptr, nullptr)->ContentBytes(), WrongPass);
        EXPECT_EQ(storedPassword(book, 4), "");
    }
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::PasswordPrompt, Reply{Button::Ok, "sesame"});
    EXPECT_EQ(page->MakeDisplayCopy(false, nullptr, nullptr)->ContentBytes(), Secret);
    EXPECT_EQ(storedPassword(book, 4), "sesame");
}

TEST(Protection, AStoredPasswordWhoseContentDecompressesStays) {
    // The content deciphers and decompresses, but not to markup: the page shows
    // "Wrong pass..." and the password stays stored, with no error box.
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan page = pageSpec("Odd", "Plain words, no markup");
    page.protection = aehbuild::Protection{5, "sesame", false};
    plan.objects = {page};
    const QString book = writeBook("decompresses.aeh", plan);
    storePassword(book, 5, "sesame");
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(book));
    // Viewed twice because the first view must not leave anything behind that changes the second:
    // same text, no dialog, and the password still stored.
    for (int view = 0; view < 2; ++view) {
        testsupport::ScriptedDialogs dialogs;
        EXPECT_EQ(set.GetPage(0)->MakeDisplayCopy(false, nullptr, nullptr)->ContentBytes(), WrongPass);
        EXPECT_TRUE(dialogs.seen().empty());
        EXPECT_EQ(storedPassword(book, 5), "sesame");
    }
}

// The key is 16 characters long: ABC gives abc and 13 filler characters, while a 19-character
// password loses its last three.
TEST(Protection, KeyIsTheLowerCasedPasswordCutTo16Characters) {
    EXPECT_EQ(ContentKey("ABC"), "abc7305916284fbd");
    EXPECT_EQ(ContentKey("abcdefghijklmnopqrs"), "abcdefghijklmnop");
    // The trailing XYZ lies beyond the cut, so the first 16 characters alone open the content, in
    // either case. DecodeContent replaces the bytes in place.
    QByteArray sealed = aehbuild::protectContent(Secret, "abcdefghijklmnopXYZ");
    EXPECT_TRUE(DecodeContent(sealed, "ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(sealed, Secret);
}

TEST(Protection, DamagedContentFailsAndIsKept) {
    const QByteArray sealed = aehbuild::protectContent(Secret, "pw");
    // Overwrites the last four bytes, where sealed content keeps its length as a little-endian
    // number.
    auto withLength = [&](qint32 length) {
        QByteArray bytes = sealed;
        qToLittleEndian(length, bytes.data() + bytes.size() - 4);
        return bytes;
    };
    // The first two are too short to hold the four length bytes. The last drops the five bytes
    // just before the length and keeps the length itself, so the two no longer agree.
    const QByteArray cases[] = {
        {},
        "abc",
        withLength(-1),
        withLength(static_cast<qint32>(sealed.size())),  // longer than the deciphered bytes
        withLength(3),                                   // cuts the compressed stream
        sealed.left(sealed.size() - 9) + sealed.right(4),
    };
    for (const QByteArray& damaged : cases) {
        QByteArray content = damaged;
        EXPECT_FALSE(DecodeContent(content, "pw"));
        // A failed decode must not alter the buffer, or a later try with the right password could
        // not succeed.
        EXPECT_EQ(content, damaged);
    }
}

// SetFileContent marks the content as still lying in the file, not in memory. The call then
// answers true and raises an error box, so the box is what tells this case apart.
TEST(Protection, ContentLeftInTheFileIsRefused) {
    TAEHset set;
    auto page = set.NewObject(0);
    page->Record().setByte(L::page::Protection, 1);
    page->SetFileContent(0, 10);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    EXPECT_TRUE(DecodifIfNeeded(*page));
    EXPECT_EQ(dialogs.seen()[0].text, "Illegal call in DecodifIfNeeded");
}

TEST(Protection, ForgetWritesAnEmptyPassword) {
    const QString book = bookWithProtectedPage("forget.aeh", 5, "x");
    storePassword(book, 5, "x");
    storePassword(book, 6, "y");
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(book));
    // 133 is 128 + 5, the byte of an opened level 5 page, and it clears pass5. The call with 255
    // must leave pass6 alone.
    ForgetContentPassword(133, set);
    ForgetContentPassword(255, set);
    EXPECT_EQ(storedPassword(book, 5), "");
    EXPECT_EQ(storedPassword(book, 6), "y");
}

}  // namespace
}  // namespace engine
