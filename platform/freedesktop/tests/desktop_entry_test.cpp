/*
 * Pins down the text forms at the edges of the menu code: how one argument is quoted for an Exec
 * line, how a command line is split back into words, and how a request string is parsed into
 * commands. The cases are pure string checks that touch no folder and start no program. Quoting
 * and splitting are also checked against each other, since a quoted program path has to come back
 * as one word.
 */
#include "platform/freedesktop/desktop_entry.h"
#include "platform/freedesktop/program_manager.h"

#include <gtest/gtest.h>

namespace platform::freedesktop {
namespace {

TEST(ExecQuotingTest, ArgumentsWithReservedCharactersAreQuoted) {
    struct Case {
        QString argument, expected;
    };
    const Case cases[] = {
        {"/opt/tarnview/tarnview", "/opt/tarnview/tarnview"},
        {"/DEINST", "/DEINST"},
        {"Carrow_And_Tessel.aeh", "Carrow_And_Tessel.aeh"},
        {"/opt/my books/tarnview", "\"/opt/my books/tarnview\""},
        {"a;b", "\"a;b\""},
        {"it's", "\"it's\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"$HOME/`x`", "\"\\$HOME/\\`x\\`\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"100%", "100%%"},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteExecArgument(c.argument), c.expected) << c.argument.toStdString();
}

// Two layers of escaping add up: the argument c:\x becomes "c:\\x" by quoting, and the entry's
// text doubles each backslash again, so four stand in the file (eight in the literal). The field
// code follows unquoted.
TEST(ExecQuotingTest, EntryValueDoublesBackslashesOfTheQuotedLine) {
    DesktopEntry entry;
    entry.name = "Book";
    entry.exec = {"/opt/a b/tarnview", "c:\\x"};
    entry.execFieldCode = "%f";
    EXPECT_TRUE(QString::fromUtf8(entryText(entry)).contains("\nExec=\"/opt/a b/tarnview\" \"c:\\\\\\\\x\" %f\n"));
}

TEST(CommandLineTest, QuotedPartsKeepTheirBlanks) {
    struct Case {
        QString line;
        QStringList words;
    };
    // Runs of blanks separate words without producing empty ones, while a quoted nothing is a word
    // of its own: "" gives one empty word, an empty line gives none.
    const Case cases[] = {
        {"/opt/tarnview/tarnview Manual.aeh", {"/opt/tarnview/tarnview", "Manual.aeh"}},
        {"\"/opt/my books/tarnview\" /DEINST Manual.aeh", {"/opt/my books/tarnview", "/DEINST", "Manual.aeh"}},
        {"  a   b ", {"a", "b"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line.toStdString();
    EXPECT_EQ(splitCommandLine(quoteProgram("/opt/my books/tarnview") + " x"),
              QStringList({"/opt/my books/tarnview", "x"}));
}

TEST(ProgramManagerCommandsTest, RequestsSplitIntoCommandsAndArguments) {
    bool ok = false;
    const auto commands = parseCommands(
        "[CreateGroup(\"Ebooks\")]\r\n[AddItem(\"/opt/a, b/tv\" Book.aeh,\"Book\")]\r\n[DeleteIfEmpty(\"Ebooks\")]\r\n",
        &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands[0].name, "CreateGroup");
    EXPECT_EQ(commands[0].arguments, QStringList{"\"Ebooks\""});
    // The comma inside the quoted path does not end the argument, and the text after the closing
    // quote still belongs to it. Arguments keep their quotes until unquoteArgument takes them off.
    EXPECT_EQ(commands[1].arguments, QStringList({"\"/opt/a, b/tv\" Book.aeh", "\"Book\""}));
    EXPECT_EQ(unquoteArgument(commands[1].arguments[1]), "Book");
    // In turn: the closing parenthesis is missing, both brackets are missing, the closing bracket
    // is missing.
    for (const char* broken : {"[CreateGroup(\"Ebooks\"]", "CreateGroup(x)", "[AddItem(a,b)"}) {
        parseCommands(broken, &ok);
        EXPECT_FALSE(ok) << broken;
    }
}

}  // namespace
}  // namespace platform::freedesktop
