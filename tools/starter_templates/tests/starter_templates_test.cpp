// The starter templates as the tool makes them: their text, their StartTyping bookmark
// and exactly the properties the template editor would save; python-docx reads them.
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QProcess>

using platform::wordproc::Document;

TEST(StarterTemplates, AreRealTemplatesWithTheirKeys) {
    const QString out = testsupport::scratchDir();
    QProcess tool;
    // The macros must expand to string literals, since the source paths are joined to them at
    // compile time.
    tool.start(STARTER_TEMPLATES, {out, TEMPLATE_SOURCES "/1.txt", TEMPLATE_SOURCES "/2.txt"});
    // Also false when the tool could not be started, so the exit code below is read only after a
    // real run; the limit is 60 seconds.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    struct Case {
        QString file;
        QStringList properties;
        QString firstLine;
    };
    // TemplateNumber leads each list because the tool sets it before it calls ListTemplateFields.
    const std::vector<Case> cases = {
        {"1.doc",
         {"TemplateNumber", "Db fName", "Db Attn", "Db Salut", "Db cName", "Db cbAddress", "Db cbZip", "Db cbCity"},
         "\u00ABcName\u00BB"},
        {"2.doc", {"TemplateNumber", "Db fName", "Db Funct", "Db Phone", "Db cName", "Db cFax"}, "FAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        auto document = Document::open(out + "/" + c.file);
        QStringList names;
        for (const auto& property : document->customProperties()) {
            names << property.name;
        }
        // List equality checks order as well as names, so a missing, extra or moved property
        // fails.
        EXPECT_EQ(names, c.properties);
        // Paragraphs in the content end with '\r', so section 0 is the first one.
        EXPECT_EQ(document->content().section('\r', 0, 0), c.firstLine);
        EXPECT_TRUE(document->bookmarkRange("StartTyping").has_value());
        const auto reading = platform::wordproc::testing::readWithPythonDocx(out + "/" + c.file);
        ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
        // Stricter than the check above: a second bookmark fails here.
        EXPECT_EQ(reading.bookmarks, QStringList{"StartTyping"});
        // Takes "1" from "1.doc", which works only while template numbers have one digit.
        EXPECT_EQ(reading.properties.value("TemplateNumber"), c.file.left(1));
    }
}
