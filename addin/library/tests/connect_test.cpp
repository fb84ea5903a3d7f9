// Whether the add-in object starts active: only a switch asking the word processor to
// serve another program keeps it inactive, never a file name holding the same word.
#include "addin/core/state/state.h"
#include "addin/library/connect.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

using platform::dialogs::Kind;

namespace {

TEST(ConnectTest, OnlyAnEmbeddingSwitchKeepsTheAddinInactive) {
    struct Case {
        QStringList commandLine;
        bool stopped;
    };
    const Case cases[] = {
        {{"wordproc"}, false},
        {{"wordproc", "-embedding"}, true},
        {{"wordproc", "/EMBEDDING"}, true},
        {{"wordproc", "embedding.docx"}, false},
        {{"wordproc", "/tmp/EMBEDDING/letter.docx"}, false},
        {{"embedding"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine.join(' ').toStdString());
        addin::resetState();
        testsupport::ScriptedDialogs dialogs;
        if (c.stopped) dialogs.expect(Kind::Error);
        addin::Connect connect(c.commandLine);
        EXPECT_EQ(connect.STOP_THIS_ADDIN, c.stopped);
    }
    addin::resetState();
}

}  // namespace
