// The tool run as a developer runs it: pages out as RTF and text, files read as markup,
// and clear failures.

#include "platform/testsupport/test_env.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Keeps the two output streams apart, so a test can tell where a message went. The wait ends after
// 60 seconds at the latest.
ToolRun run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(AEHCONVERT_PROGRAM), args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QString scratch(const QString& name) {
    return testsupport::scratchDir() + QLatin1Char('/') + name;
}

// Writes the book anew on each call and returns its path. The file object closes on return, so the
// content is complete before a tool process opens it.
QString writeBook() {
    aehbuild::BookPlan plan;
    // The second page holds a picture placed in its text (kind 16), which no export converts.
    for (const char* text : {"<Z S0 >First page", "<Z S0 >Second <$10000000>page"}) {
        aehbuild::ObjectPlan page;
        page.kind = 0;
        page.title = "Page";
        // Adding the character appends a real zero byte; adding the string "\0" would append
        // nothing.
        page.content = QByteArray(text) + '\0';
        plan.objects.append(page);
    }
    // The object behind the tag in the second page: the tag's top byte, 0x10, is 16, the kind set
    // here.
    aehbuild::ObjectPlan placement;
    placement.kind = 16;
    placement.title = "Picture";
    plan.objects.append(placement);
    const QString path = scratch(QStringLiteral("tool.aeh"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(aehbuild::build(plan).bytes);
    return path;
}

// A file that cannot be opened reads as empty, so the comparison with the expected text fails.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AehConvert, ExportsPagesAndReadsFiles) {
    const QString book = writeBook();
    const QString txt = scratch(QStringLiteral("out.txt"));
    // Page numbers count from 0, so 1 picks the second page. Its picture tag disappears and the
    // words on both sides of it join up.
    ASSERT_EQ(run({book, txt, QStringLiteral("--pages"), QStringLiteral("1")}).code, 0);
    EXPECT_EQ(read(txt), "Second page");
    // Pages apart: the second starts on a line of its own after an empty one.
    ASSERT_EQ(run({book, txt, QStringLiteral("--pages"), QStringLiteral("0,1,0")}).code, 0);
    // The list is followed as given, repeats included: 0,1,0 writes the first page twice. No line
    // end follows the last page.
    EXPECT_EQ(read(txt), "First page\r\n\r\nSecond page\r\n\r\nFirst page");
    const QString rtf = scratch(QStringLiteral("out.rtf"));
    // Without --pages both pages go out. The picture left out is reported on standard error, yet
    // the exit code stays 0.
    const ToolRun exported = run({book, rtf});
    ASSERT_EQ(exported.code, 0);
    EXPECT_TRUE(exported.err.contains("ko: a picture placed in the text was left out")) << exported.err.constData();
    const QByteArray document = read(rtf);
    EXPECT_TRUE(document.startsWith("{\\rtf1") && document.contains("First page") && document.contains("Second page"));

    // --help-source has to be the last argument, since the tool looks for it only there and
    // removes it before counting the others.
    const QString help = scratch(QStringLiteral("help.rtf"));
    ASSERT_EQ(run({book, help, QStringLiteral("--pages"), QStringLiteral("0,1"), QStringLiteral("--help-source")}).code,
              0);
    const QByteArray source = read(help);
    EXPECT_TRUE(source.contains("{\\fldrslt Page_0}") && source.contains("\\page\\ftnbj")) << source.constData();
    // Matches every control word that begins with \sect, so \sectd would fail the test too.
    EXPECT_FALSE(source.contains("\\sect"));

    // Reads back the RTF exported above, so this step depends on that one. Only the page texts are
    // looked for, not the exact markup.
    const ToolRun back = run({QStringLiteral("--read"), rtf});
    EXPECT_EQ(back.code, 0);
    EXPECT_TRUE(back.out.contains("First page") && back.out.contains("Second page")) << back.out.constData();
}

TEST(AehConvert, HelpGoesToStandardOutputAndWrongArgumentsToStandardError) {
    const ToolRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("usage: aehconvert book.aeh")) << help.out.constData();
    EXPECT_TRUE(help.out.contains("\"ko\"")) << "the usage explains the picture message";
    EXPECT_TRUE(help.err.isEmpty()) << help.err.constData();
    // One argument that is not a help option fits neither accepted count, 2 or 4, and so ends in
    // the usage text with code 2.
    const ToolRun wrong = run({QStringLiteral("--pages")});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_TRUE(wrong.err.contains("usage: aehconvert")) << wrong.err.constData();
}

TEST(AehConvert, FailuresNameWhatIsWrong) {
    const QString book = writeBook();
    // The cases stop at different stages: the book's existence, the page lookup, the writing of
    // the output and the reading of an import file. For the third, main adds no message of its
    // own; the text comes from the export.
    const struct {
        QStringList args;
        QByteArray said;
    } cases[] = {
        {{scratch(QStringLiteral("absent.aeh")), scratch(QStringLiteral("x.rtf"))}, "absent.aeh"},
        {{book, scratch(QStringLiteral("x.rtf")), QStringLiteral("--pages"), QStringLiteral("9")}, "has no page 9"},
        {{book, scratch(QStringLiteral("no-folder/x.rtf"))}, "Error writing file"},
        {{QStringLiteral("--read"), scratch(QStringLiteral("absent.rtf"))}, "absent.rtf"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.args);
        // Code 1 also shows that the arguments were accepted, as wrong ones would give 2.
        EXPECT_EQ(r.code, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
    }
}

}  // namespace
