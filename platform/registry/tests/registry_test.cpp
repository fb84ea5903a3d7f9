/*
 * Checks the registry store from both ends: calls made through Key and IniKey, and the bytes of
 * the file that keeps each root. Most tests put a store file in place or build keys through the
 * API, then read the result back through a fresh open, from the file itself, or both. The last
 * parsing test and the deep-tree test work on detail::Node directly and touch no file. The others
 * share one file per root, and several expect an exact list of keys under "Software", so they need
 * a store that starts empty.
 */
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::registry;

namespace {

// Makes the directory first, because a root's file may be placed before anything was ever saved
// there. The QFile closes as the function returns, so the bytes are on disk before the caller's
// next registry call. ASSERT_TRUE needs a void function, and when it fails it leaves only this
// helper: the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller that
// depends on the content has to check for emptiness or compare with known bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The cases run on one store and build on each other: the first makes Software\Carrow\Duruduz, the
// second adds a sub-key to it and the third a sibling. The key lists after the loop hold only when
// all three have run.
TEST(Registry, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    struct Case {
        const char* writeKey;
        const char* writeName;
        const char* readKey;
        const char* readName;
    };
    // Each read path differs from its write path in case, in leading, trailing or doubled
    // separators, or in both. Since empty names are dropped, "\\SOFTWARE\carrow\tarnview" and
    // "Software\Carrow\Tarnview\" name the same key.
    const Case cases[] = {
        {"Software\\Carrow\\Duruduz", "Personal_safety_On", "software\\CARROW\\duruduz", "Personal_Safety_On"},
        {"\\Software\\Carrow\\Duruduz\\active\\", "Window", "Software\\Carrow\\Duruduz\\Active", "WINDOW"},
        {"Software\\Carrow\\Tarnview\\", "LastBook", "\\\\SOFTWARE\\carrow\\tarnview", "lastbook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readKey);
        auto written = Key::open(Root::CurrentUser, c.writeKey, true);
        ASSERT_TRUE(written);
        // The value's text is its own path and name, so a look-up that ended at another case's key
        // would give a visibly different text.
        ASSERT_TRUE(written->writeString(c.writeName, QString(c.writeKey) + c.writeName));
        auto read = Key::open(Root::CurrentUser, c.readKey);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->readString(c.readName), QString(c.writeKey) + c.writeName);
        EXPECT_TRUE(read->hasValue(c.readName));
        // Expects exactly one name, so no two cases may write to the same key.
        EXPECT_EQ(read->valueNames(), QStringList{c.writeName});
    }
    // One key "Duruduz" with one sub-key, under the spellings first written.
    EXPECT_EQ(Key::open(Root::CurrentUser, "SOFTWARE")->subKeyNames(), QStringList{"Carrow"});
    EXPECT_EQ(Key::open(Root::CurrentUser, "software\\carrow")->subKeyNames(), (QStringList{"Duruduz", "Tarnview"}));
    EXPECT_EQ(Key::open(Root::CurrentUser, "software\\carrow\\duruduz")->subKeyNames(), QStringList{"active"});
    // The path is built from the names as stored, not from the text passed to open: the lower-case
    // request comes back as "Software\Carrow\Duruduz".
    EXPECT_EQ(Key::open(Root::CurrentUser, "\\software\\carrow\\duruduz\\")->path(), "Software\\Carrow\\Duruduz");

    // A later write under another spelling replaces the value and keeps the first name.
    auto key = Key::open(Root::CurrentUser, "Software\\Carrow\\Duruduz");
    // The value was a string until now. Writing an integer changes its kind in place and adds no
    // second entry beside it.
    ASSERT_TRUE(key->writeInteger("PERSONAL_SAFETY_ON", 1));
    EXPECT_EQ(key->readInteger("personal_safety_on"), 1);
    EXPECT_EQ(key->valueNames(), QStringList{"Personal_safety_On"});
    // The roots are separate stores.
    EXPECT_FALSE(Key::exists(Root::LocalMachine, "Software\\Carrow"));
}

TEST(Registry, ValuesOfBothKindsSurviveAReloadFromDisk) {
    auto key = Key::open(Root::LocalMachine, "Software\\Carrow\\Values", true);
    ASSERT_TRUE(key);
    // Quotes, backslashes, a line break, a tab and a control byte would all break a line of the
    // store file if written raw, so this text comes back intact only if escaping and unescaping
    // mirror each other. The owner text below needs no escapes and so covers the plain UTF-8 case.
    const QString awkward =
        QString::fromUtf8("C:\\Books\\\"Quoted\" = [x]\nsecond line\ttab ; not a comment \x01 Zo\u00eb \U0001F600");
    const QString owner = QString::fromUtf8("Zo\u00eb M\u00fcller \U0001F600");
    ASSERT_TRUE(key->writeString("Path", awkward));
    ASSERT_TRUE(key->writeString(QString::fromUtf8("Eigent\u00fcmer"), owner));
    ASSERT_TRUE(key->writeInteger("Big", -9000000000LL));
    ASSERT_TRUE(key->writeString("Number", " 42 "));
    // The empty string is a valid value name. It is listed by valueNames like any other, in its
    // place in the writing order.
    ASSERT_TRUE(key->writeString("", "default value"));
    ASSERT_TRUE(Key::open(Root::LocalMachine, "Software\\Carrow\\Values\\Empty", true));

    // Put a copy of the file back after removing everything: what is read again must
    // come from the file, not from memory.
    const QString file = detail::storeFilePath(Root::LocalMachine);
    const QByteArray saved = readFile(file);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.contains("[Software\\Carrow\\Values]"));
    ASSERT_TRUE(Key::remove(Root::LocalMachine, "Software"));
    EXPECT_FALSE(Key::exists(Root::LocalMachine, "Software\\Carrow\\Values"));
    // The copy is written under another name and then renamed to the store's path. That leaves a
    // different file there, which access must notice and re-read, as the tree in memory no longer
    // has these keys.
    writeFile(file + ".new", saved);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(file + ".new", file));

    auto again = Key::open(Root::LocalMachine, "software\\carrow\\values");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readString("path"), awkward);
    EXPECT_EQ(again->readInteger("big"), -9000000000LL);
    // Reading converts between the kinds where it can: an integer reads as its decimal digits, and
    // the text " 42 " reads as 42 with its blanks ignored. Text that is no number gives nullopt
    // rather than 0.
    EXPECT_EQ(again->readString("BIG"), "-9000000000");
    EXPECT_EQ(again->readInteger("Number"), 42);
    EXPECT_EQ(again->readInteger("Path"), std::nullopt);
    EXPECT_EQ(again->readString(""), "default value");
    EXPECT_EQ(again->readString(QString::fromUtf8("EIGENT\u00dcMER")), owner);
    EXPECT_EQ(again->valueNames(), (QStringList{"Path", QString::fromUtf8("Eigent\u00fcmer"), "Big", "Number", ""}));
    EXPECT_EQ(again->subKeyNames(), QStringList{"Empty"});
    EXPECT_EQ(again->readString("missing"), std::nullopt);
}

// "A" has no value of its own and exists only as the parent of B\C and B2. Removing it must take
// both branches and leave its neighbour "Sibling" alone.
TEST(Registry, RemovingAKeyTakesItsSubKeysAndValues) {
    for (const char* path : {"Software\\A\\B\\C", "Software\\A\\B2", "Software\\Sibling"}) {
        auto key = Key::open(Root::CurrentUser, path, true);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->writeString("v", path));
    }
    EXPECT_TRUE(Key::remove(Root::CurrentUser, "software\\a\\"));
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "Software\\A\\B\\C"));
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "Software\\A"));
    EXPECT_FALSE(Key::open(Root::CurrentUser, "Software\\A\\B2"));
    // Removing a key that is already gone answers false and is no error. The path "\" below holds
    // no names at all, so it answers false too and the root with its other keys stays.
    EXPECT_FALSE(Key::remove(Root::CurrentUser, "Software\\A"));
    EXPECT_FALSE(Key::remove(Root::CurrentUser, "\\"));
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software")->subKeyNames(), QStringList{"Sibling"});
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Sibling")->readString("V"), "Software\\Sibling");

    // A key removed behind an open handle takes no more values.
    auto sibling = Key::open(Root::CurrentUser, "Software\\Sibling");
    ASSERT_TRUE(Key::remove(Root::CurrentUser, "Software\\Sibling"));
    // The handle was opened before the key was removed. The write must fail instead of making the
    // key again, which the exists check after it confirms.
    EXPECT_FALSE(sibling->writeString("v", "x"));
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "Software\\Sibling"));
}

TEST(Registry, IniKeySectionsAreSubKeys) {
    // The separators around the path are dropped as they are for Key, so the later opens of
    // "Software\Carrow\Duruduz.ini" reach the same key.
    IniKey ini(Root::CurrentUser, "\\Software\\Carrow\\Duruduz.ini\\");
    ini.writeString("Settings", "Language", "NL");
    ini.writeInteger("settings", "Height", 480);
    ini.writeBool("SETTINGS", "Personal_safety_On", true);
    ini.writeString("Recent", "File1", "C:\\a.aeh");
    ini.writeString("", "Lost", "x");  // no section: nothing is written

    // Three spellings of "Settings" were written to, yet one section is listed, under the first
    // spelling and before "Recent" because it was made first.
    EXPECT_EQ(ini.sections(), (QStringList{"Settings", "Recent"}));
    EXPECT_EQ(ini.sectionValueNames("settings"), (QStringList{"Language", "Height", "Personal_safety_On"}));
    EXPECT_EQ(ini.readString("Settings", "language", "EN"), "NL");
    EXPECT_EQ(ini.readInteger("SETTINGS", "height", 0), 480);
    EXPECT_TRUE(ini.readBool("settings", "Personal_Safety_On", false));
    EXPECT_EQ(ini.readString("Settings", "Missing", "fallback"), "fallback");
    // The default answers for a value that exists but does not convert as well as for one that is
    // missing: "NL" is no number, so -1 comes back.
    EXPECT_EQ(ini.readInteger("Settings", "Language", -1), -1);  // not a number
    EXPECT_TRUE(ini.readBool("Nowhere", "x", true));
    EXPECT_FALSE(ini.valueExists("", "Lost"));
    // With an empty section name, "Lost" could have landed on the INI key itself, so that key is
    // checked directly as well.
    EXPECT_FALSE(Key::open(Root::CurrentUser, "Software\\Carrow\\Duruduz.ini")->hasValue("Lost"));
    // An INI key is an ordinary key underneath.
    EXPECT_EQ(Key::open(Root::CurrentUser, "software\\carrow\\duruduz.ini\\recent")->readString("file1"), "C:\\a.aeh");

    ini.removeValue("Settings", "HEIGHT");
    EXPECT_FALSE(ini.valueExists("Settings", "Height"));
    ini.eraseSection("SETTINGS");
    EXPECT_FALSE(ini.sectionExists("Settings"));
    EXPECT_FALSE(ini.valueExists("Settings", "Language"));
    EXPECT_EQ(ini.readString("Settings", "Language", "EN"), "EN");
    EXPECT_EQ(ini.sections(), QStringList{"Recent"});
    ini.eraseSection("");  // never the INI key itself
    EXPECT_TRUE(ini.sectionExists("recent"));
}

// Good and bad lines are mixed on purpose: an unclosed quote, a line of no known form, raw bytes
// and a number with a letter after it. The header after the bad lines must still start a new key,
// so "Command" is found although everything just before it was unreadable.
TEST(Registry, ADamagedStoreIsKeptAsideAndItsReadablePartUsed) {
    const QString file = detail::storeFilePath(Root::ClassesRoot);
    QByteArray damaged =
        "[.aeh]\n"
        "\"\"=\"Tarnview.Book\"\n"
        "\"Broken\"=\"no closing quote\n"
        "garbage line\n";
    // The length is given because the first byte is zero: without it the array would end there and
    // hold nothing.
    damaged += QByteArray("\x00\xff\xfe\x01", 4);
    damaged += "\n[Tarnview.Book\\shell\\open]\n\"Command\"=\"tarnview %1\"\n\"Count\"=int:12x\n";
    writeFile(file, damaged);

    // Only the first open is captured, since that is the call that reads the file and reports the
    // damage.
    testing::internal::CaptureStderr();
    auto book = Key::open(Root::ClassesRoot, ".AEH");
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->readString(""), "Tarnview.Book");
    EXPECT_FALSE(book->hasValue("Broken"));
    EXPECT_EQ(Key::open(Root::ClassesRoot, "tarnview.book\\SHELL\\open")->readString("command"), "tarnview %1");
    EXPECT_NE(messages.find("damaged"), std::string::npos) << messages;

    // The damaged file is kept as it was, beside a clean store.
    const QFileInfoList aside =
        QFileInfo(file).dir().entryInfoList({QFileInfo(file).fileName() + ".damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(aside.first().filePath()), damaged);

    // After this write the store is read without any message and no second copy is set aside. The
    // damage is reported once, and what is in use from then on is a store in good form.
    ASSERT_TRUE(book->writeString("Content Type", "application/x-aeh"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Key::open(Root::ClassesRoot, ".aeh")->readString("content type"), "application/x-aeh");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(QFileInfo(file).dir().entryList({"*.damaged-*"}, QDir::Files).size(), 1);
}

// Three processes each write 40 values to one key, and every write saves the whole file. All 120
// values survive only if each writer takes the shared lock and re-reads the changed file before it
// adds its own.
TEST(Registry, ConcurrentProcessesLoseNoUpdate) {
    // The key has to exist before the fork, because the children open it without asking for it to
    // be created.
    ASSERT_TRUE(Key::open(Root::CurrentUser, "Software\\Shared", true));
    constexpr int kProcesses = 3;
    constexpr int kValues = 40;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            // Every write saves the whole store: a writer that saved its stale copy would
            // drop the values the other processes wrote in between.
            auto key = Key::open(Root::CurrentUser, "software\\shared");
            for (int i = 0; i < kValues; ++i) {
                if (!key || !key->writeInteger(QString("p%1_%2").arg(p).arg(i), i)) {
                    // _exit ends the child at once, so it neither runs the parent's exit handlers
                    // nor goes on with the remaining tests. The exit status is the only report the
                    // parent gets: 1 for a key that could not be opened or a write that failed.
                    _exit(1);
                }
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto key = Key::open(Root::CurrentUser, "Software\\Shared");
    // The names carry the process and the counter, p0_0 to p2_39, so none overwrites another and a
    // lost update shows as a count below 120. The parent's own tree dates from before the children
    // wrote, so this open must re-read the file too.
    EXPECT_EQ(key->valueNames().size(), kProcesses * kValues);
    EXPECT_EQ(key->readInteger("P2_39"), 39);
}

TEST(Registry, KeysNestedTooDeeplyAreRefusedAndCountAsDamage) {
    // nested(3) gives "k\k\k": the depth is the number of names, which is what kMaxKeyDepth
    // limits.
    const auto nested = [](int depth) {
        QStringList names;
        for (int i = 0; i < depth; ++i) {
            names << "k";
        }
        return names.join('\\');
    };
    const QString file = detail::storeFilePath(Root::CurrentUser);
    // The deepest header is far past the limit: reading and freeing it must neither
    // recurse per level nor keep it.
    const QByteArray stored = "[Software\\Kept]\n\"Name\"=\"value\"\n[" + nested(200000).toUtf8() +
                              "]\n\"Deep\"=int:1\n[" + nested(detail::kMaxKeyDepth).toUtf8() + "]\n\"AtLimit\"=int:2\n";
    writeFile(file, stored);

    testing::internal::CaptureStderr();
    auto kept = Key::open(Root::CurrentUser, "software\\kept");
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->readString("name"), "value");
    EXPECT_NE(messages.find("damaged"), std::string::npos) << messages;
    const QFileInfoList aside =
        QFileInfo(file).dir().entryInfoList({QFileInfo(file).fileName() + ".damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(aside.first().filePath()), stored);

    // A key at the limit is kept and saved; one level more is refused through the API.
    EXPECT_EQ(Key::open(Root::CurrentUser, nested(detail::kMaxKeyDepth))->readInteger("atlimit"), 2);
    EXPECT_FALSE(Key::open(Root::CurrentUser, nested(detail::kMaxKeyDepth + 1), true));
    auto deepest = Key::open(Root::CurrentUser, nested(detail::kMaxKeyDepth));
    ASSERT_TRUE(deepest->writeInteger("Saved", 3));
    // Still one copy set aside: saving a key at the limit writes a file that reads back without
    // counting as damage.
    EXPECT_EQ(QFileInfo(file).dir().entryList({"*.damaged-*"}, QDir::Files).size(), 1);
    EXPECT_TRUE(readFile(file).contains("\"Saved\"=int:3"));
}

TEST(Registry, AnyDepthOfTreeIsFreedWithoutRecursion) {
    // Trees only reach this depth in memory; freeing one must still not use a stack frame
    // per level.
    auto root = std::make_unique<detail::Node>();
    // Built with addChild on the nodes themselves, since makeNode refuses a path past 512 names
    // and could not reach this depth.
    detail::Node* node = root.get();
    for (int i = 0; i < 100000; ++i) {
        node = node->addChild(QString("K%1").arg(i % 3));
    }
    node->setValue("Leaf", qint64(7));
    // The names repeat as K0, K1, K2, so this path leads to the third level. Both sides are
    // pointers, so they must reach the very same node, not merely one of equal name.
    EXPECT_EQ(detail::findNode(*root, {"k0", "K1", "k2"}), root->child("K0")->child("k1")->child("K2"));
    // This is the step under test: a destructor that called itself for each of the 100000 levels
    // could run out of stack here.
    root.reset();
}

TEST(Registry, ManySiblingsAreFoundWithoutCaseInCreationOrder) {
    // Past a handful of sub-keys the look-up goes through an index; it must answer as
    // the plain search does, after a reload and after removals. A store in the written
    // form is searched in turn a few times before its index is made.
    for (const QByteArray& head : {QByteArray(), QByteArray("[]\n[Software]\n[Software\\Many]\n")}) {
        // The empty head leaves out the headers of the root and the parent keys, so that text is
        // not in the written form and is read whole. With the head in place the same keys are kept
        // as sections of the file.
        SCOPED_TRACE(head.isEmpty() ? "read whole" : "kept as written");
        QByteArray stored = head;
        QStringList expected;
        for (int i = 0; i < 60; ++i) {
            // A single arg(i) replaces both %1 marks, so each key's value is its own number: Key42
            // holds 42, and a search that stopped at the wrong sibling would show it.
            stored += QString("[Software\\Many\\Key%1]\n\"N\"=int:%1\n").arg(i).toUtf8();
            expected << QString("Key%1").arg(i);
        }
        stored += QString::fromUtf8("[Software\\Many\\\u00c4rger \U0001F600]\n\"N\"=int:-1\n").toUtf8();
        expected << QString::fromUtf8("\u00c4rger \U0001F600");
        writeFile(detail::storeFilePath(Root::CurrentUser), stored);
        EXPECT_EQ(Key::open(Root::CurrentUser, "software\\many\\KEY42")->readInteger("n"), 42);
        EXPECT_EQ(Key::open(Root::CurrentUser, "software\\many\\key0")->readInteger("n"), 0);
        // Key59 is the last one stored, so this search has to end without a match rather than
        // settle for a near one.
        EXPECT_FALSE(Key::exists(Root::CurrentUser, "Software\\Many\\Key60"));
        ASSERT_TRUE(Key::remove(Root::CurrentUser, "Software\\Many\\kEy20"));
        expected.removeAll("Key20");
        EXPECT_FALSE(Key::exists(Root::CurrentUser, "Software\\Many\\Key20"));
        // A key made again after its removal is a new key: it takes the spelling given now and
        // goes to the end of the creation order, behind the name past ASCII.
        ASSERT_TRUE(Key::open(Root::CurrentUser, "Software\\Many\\key20", true));
        expected << "key20";
        EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Many")->subKeyNames(), expected);
        EXPECT_EQ(Key::open(Root::CurrentUser, "SOFTWARE\\MANY\\KEY59")->path(), "Software\\Many\\Key59");
        EXPECT_EQ(
            Key::open(Root::CurrentUser, QString::fromUtf8("software\\many\\\u00e4RGER \U0001F600"))->readInteger("n"),
            -1);
    }
}

namespace {

// A store exactly as the registry writes it: its keys are read one by one when used.
const QByteArray kWrittenStore =
    "; Carrow Tessel registry store: HKEY_CURRENT_USER\n"
    "[]\n"
    "[Software]\n"
    "[Software\\Carrow]\n"
    "\"Window\"=\"main \\\"big\\\"\"\n"
    "[Software\\Carrow\\Duruduz]\n"
    "\"Language\"=\"NL\"\n"
    "\"Height\"=int:480\n"
    "[Software\\Carrow\\Duruduz\\Recent]\n"
    "\"File1\"=\"C:\\\\a.aeh\"\n"
    "[Software\\Carrow\\Tarnview]\n"
    "\"LastBook\"=\"Zo\xc3\xab.aeh\"\n"
    "[Software\\Other]\n"
    "\"Count\"=int:-7\n";

}  // namespace

// Each case changes one key of a stored text and compares the whole file, byte for byte. Keys that
// were never read are written back from their stored bytes, so a wrong section boundary would show
// as a lost or doubled line in a neighbour.
TEST(Registry, AWrittenStoreChangedInOneKeyKeepsEveryOtherByte) {
    const QString file = detail::storeFilePath(Root::CurrentUser);
    struct Case {
        const char* what;
        std::function<bool()> change;
        QByteArray expected;
    };
    QByteArray changedValue = kWrittenStore;
    changedValue.replace("\"Height\"=int:480", "\"Height\"=int:600");
    QByteArray addedKey = kWrittenStore;
    // The new key is the last sub-key of Duruduz, so its header goes after the whole of "Recent"
    // and before the next sibling of Duruduz. Its parent is rewritten while the sections on both
    // sides stay as stored.
    addedKey.replace("[Software\\Carrow\\Tarnview]", "[Software\\Carrow\\Duruduz\\Added]\n[Software\\Carrow\\Tarnview]");
    QByteArray removedKey = kWrittenStore;
    removedKey.replace("[Software\\Carrow\\Duruduz\\Recent]\n\"File1\"=\"C:\\\\a.aeh\"\n", "");
    QByteArray removedValue = kWrittenStore;
    removedValue.replace("\"Window\"=\"main \\\"big\\\"\"\n", "");
    const Case cases[] = {
        {"same value written again",
         [] { return Key::open(Root::CurrentUser, "software\\carrow\\duruduz\\recent")->writeString("file1", "C:\\a.aeh"); },
         kWrittenStore},
        {"a value changed inside unread keys",
         [] { return Key::open(Root::CurrentUser, "Software\\Carrow\\Duruduz")->writeInteger("HEIGHT", 600); },
         changedValue},
        {"a sub-key added before unread neighbours",
         [] { return Key::open(Root::CurrentUser, "Software\\Carrow\\Duruduz\\Added", true).has_value(); }, addedKey},
        {"an unread sub-key removed", [] { return Key::remove(Root::CurrentUser, "software\\carrow\\duruduz\\RECENT"); },
         removedKey},
        {"a value removed from a parent of unread keys",
         [] { return Key::open(Root::CurrentUser, "Software\\Carrow")->removeValue("window"); }, removedValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same bytes, so the store has to drop the tree left by the
        // case before and read the file again.
        writeFile(file, kWrittenStore);
        ASSERT_TRUE(c.change());
        EXPECT_EQ(readFile(file), c.expected);
    }
    // What was never changed still reads as stored.
    writeFile(file, kWrittenStore);
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Carrow")->readString("WINDOW"), "main \"big\"");
    EXPECT_EQ(Key::open(Root::CurrentUser, "software\\carrow\\tarnview")->readString("lastbook"),
              QString::fromUtf8("Zo\u00eb.aeh"));
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Carrow")->subKeyNames(), (QStringList{"Duruduz", "Tarnview"}));
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Other")->readInteger("count"), -7);
}

TEST(Registry, AWrittenStoreWithNamesDifferingOnlyInCaseIsMerged) {
    // In the written form but for keys and values named twice: they are one key and one
    // value, and the next save writes them once.
    const QString file = detail::storeFilePath(Root::CurrentUser);
    writeFile(file,
              "[]\n"
              "[A]\n\"v\"=\"first\"\n\"V\"=int:2\n"
              "[A\\B]\n\"x\"=int:1\n"
              "[A\\b]\n\"y\"=int:2\n"
              "[C]\n"
              "[a]\n\"w\"=int:3\n");
    auto a = Key::open(Root::CurrentUser, "A");
    ASSERT_TRUE(a);
    // The later line wins the value and the earlier one the name: "v"="first" followed by
    // "V"=int:2 leaves one value called "v" that holds 2.
    EXPECT_EQ(a->readInteger("v"), 2);
    EXPECT_EQ(a->valueNames(), (QStringList{"v", "w"}));
    EXPECT_EQ(a->subKeyNames(), QStringList{"B"});
    EXPECT_EQ(Key::open(Root::CurrentUser, "a\\b")->valueNames(), (QStringList{"x", "y"}));
    // Changing "C" causes the save that writes the merged form. The value "w" from the later "[a]"
    // then stands under "[A]" after "v", "y" joins "x" under "[A\B]", and the comment line the
    // input lacked is put at the top.
    ASSERT_TRUE(Key::open(Root::CurrentUser, "C")->writeInteger("n", 1));
    EXPECT_EQ(readFile(file),
              "; Carrow Tessel registry store: HKEY_CURRENT_USER\n"
              "[]\n"
              "[A]\n\"v\"=int:2\n\"w\"=int:3\n"
              "[A\\B]\n\"x\"=int:1\n\"y\"=int:2\n"
              "[C]\n\"n\"=int:1\n");
}

TEST(Registry, DamageDeepInAWrittenStoreIsFoundWhenItOpens) {
    // Keys of a written store are read when used, but every line is checked when the
    // file is opened: damage under a key never used is reported then, as in any file.
    const QString file = detail::storeFilePath(Root::CurrentUser);
    // Each pair spoils one line in a different way: a missing closing quote, letters for a number,
    // a control byte in a key name, and a UTF-8 sequence that has lost its second byte.
    const struct {
        const char* line;
        const char* damaged;
    } cases[] = {
        {"\"File1\"=\"C:\\\\a.aeh\"", "\"File1\"=\"C:\\\\a.aeh"},
        {"\"Count\"=int:-7", "\"Count\"=int:seven"},
        {"[Software\\Other]", "[Software\\Oth\x01r]"},
        {"\"LastBook\"=\"Zo\xc3\xab.aeh\"", "\"LastBook\"=\"Zo\xc3.aeh\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        // Copies set aside by earlier cases would spoil the count of exactly one below, so they
        // are removed first.
        for (const QString& old : QFileInfo(file).dir().entryList({"*.damaged-*"}, QDir::Files)) {
            QFile::remove(QFileInfo(file).dir().filePath(old));
        }
        QByteArray stored = kWrittenStore;
        // replace does nothing when the text is absent, so without this check a changed
        // kWrittenStore would leave the case testing an undamaged file.
        ASSERT_TRUE(stored.contains(c.line));
        stored.replace(c.line, c.damaged);
        writeFile(file, stored);
        testing::internal::CaptureStderr();
        // The opened key is itself intact in every case. The damage lies in its sub-key or
        // elsewhere in the file, so the message can only come from checking all lines on opening.
        auto kept = Key::open(Root::CurrentUser, "software\\carrow\\duruduz");
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find("damaged"), std::string::npos) << messages;
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->readInteger("height"), 480);
        const QFileInfoList aside =
            QFileInfo(file).dir().entryInfoList({QFileInfo(file).fileName() + ".damaged-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(aside.first().filePath()), stored);
    }
}

TEST(Registry, AStoreKeptAsItsBytesReadsAsTheWholeTextDoes) {
    // A text in the written form is kept as its bytes and its keys read when used; any other
    // is read whole. Near the written form both readings must give the same keys, values
    // and bad line, and write the same bytes. One line off the written form makes the whole
    // text read whole, so each case holds one such line.
    const QByteArray head = "; Carrow Tessel registry store: HKEY_CURRENT_USER\n[]\n[A]\n";
    const struct {
        const char* what;
        QByteArray keys;  // after the header of key "A"
        int badLine;
    } cases[] = {
        {"numbers at their limits", "\"max\"=int:9223372036854775807\n\"min\"=int:-9223372036854775808\n", 0},
        {"a number past the limit", "\"n\"=int:9223372036854775808\n", 4},
        {"a negative zero", "\"a\"=int:-0\n", 0},
        {"a leading zero", "\"a\"=int:007\n", 0},
        {"a plus sign", "\"a\"=int:+5\n", 0},
        {"text past ASCII across sixteen bytes", "\"t\"=\"0123456789abcd\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 end\"\n", 0},
        {"a broken sequence after sixteen bytes", "\"t\"=\"0123456789abcdef\xc3(\"\n", 1},
        {"a surrogate", "\"t\"=\"\xed\xa0\x80\"\n", 1},
        {"an overlong slash", "[A\\\xc0\xaf]\n", 1},
        {"a sequence cut by the end of the file", "\"t\"=\"\xe2\x82", 1},
        {"a byte-order mark before a key name", "[A\\\xef\xbb\xbf" "B]\n", 0},
        {"a key whose parent has no header", "[A\\B\\C]\n\"x\"=int:1\n", 0},
        {"a parent spelt in another case", "[a\\B]\n", 0},
        {"a sibling of another spelling", "[A\\B]\n[A\\b]\n\"x\"=int:1\n", 0},
        {"a Kelvin sign beside a K", "[A\\K]\n[A\\\xe2\x84\xaa]\n", 0},
        {"values named alike past ASCII", "\"B\xc3\xbc" "cher\"=int:1\n\"B\xc3\x9c" "CHER\"=int:2\n", 0},
        {"brackets inside names", "[A\\]B]]\n[A\\[]\n", 0},
        {"a separator at the end of a path", "[A\\]\n", 0},
        {"a separator at the start of a path", "[\\A]\n", 0},
        {"raw control bytes in a text", "\"t\"=\"a\tb\x7f\"\n", 0},
        {"a raw control byte in a name", "\"a\tb\"=int:1\n", 0},
        {"escapes as written", "\"a\\\\b\"=\"\\\"q\\\" \\x01\\t\"\n", 0},
        {"an escape not as written", "\"c\"=\"\\x09\"\n", 0},
        {"an empty name", "\"\"=\"\"\n", 0},
        {"a blank after a line", "\"a\"=int:1 \n", 0},
        {"blanks before a line", "  \"b\"=\"x\"\n", 0},
        {"a quote inside a text", "\"a\"=\"x\"y\"\n", 4},
        {"no newline at the end", "\"a\"=int:1", 0},
        {"an empty line", "\"a\"=int:1\n\n\"b\"=int:2\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = head + c.keys;
        // Both nodes are new for each case, because parsing needs an empty root.
        detail::Node kept;
        detail::Node whole;
        EXPECT_EQ(detail::parseStore(text, kept), c.badLine);
        EXPECT_EQ(detail::parseStoreWhole(text, whole), c.badLine);
        // Compared before values() is called on either tree, while keys of `kept` may still be
        // unread and so written from their stored bytes. Reading them first would leave that way
        // of writing less covered.
        EXPECT_EQ(detail::serialiseStore(kept, Root::CurrentUser), detail::serialiseStore(whole, Root::CurrentUser));
        const QStringList path = {"A"};
        detail::Node* a = detail::findNode(kept, path);
        detail::Node* b = detail::findNode(whole, path);
        ASSERT_TRUE(a && b);
        // The loop indexes both lists by one counter, so a difference in size has to end the test
        // here.
        ASSERT_EQ(a->values().size(), b->values().size());
        for (size_t i = 0; i < a->values().size(); ++i) {
            EXPECT_EQ(a->values()[i].name, b->values()[i].name);
            // Compared as text because the two trees may hold the same value in different forms,
            // one still as its UTF-8 bytes in the file and the other decoded.
            EXPECT_EQ(detail::valueText(a->values()[i].value), detail::valueText(b->values()[i].value));
        }
    }
}
