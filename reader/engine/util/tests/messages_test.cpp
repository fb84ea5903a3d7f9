/*
 * Checks the kind, caption and answer of the message boxes, with scripted dialogs pressing the
 * buttons.
 */
#include "platform/testsupport/test_env.h"
#include "reader/engine/util/messages.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using platform::dialogs::Button;
using platform::dialogs::Kind;

TEST(MessagesTest, BoxesCarryTheirKindAndCaption) {
    testsupport::ScriptedDialogs dialogs;
    // The script follows the order of the calls below; No is given to the question so that
    // AskYesNo must pass on the scripted button.
    dialogs.expect(Kind::Information).expect(Kind::Warning).expect(Kind::Error).expect(Kind::Question, Button::No);
    ShowInformation(QStringLiteral("i"));
    ShowWarning(QStringLiteral("w"));
    ShowError(QStringLiteral("e"));
    EXPECT_EQ(AskYesNo(QStringLiteral("q?")), Button::No);
    const auto& seen = dialogs.seen();
    // Ends the test before seen is indexed beyond its size.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(seen[1].caption, QStringLiteral("Warning!"));
    EXPECT_EQ(seen[2].caption, QStringLiteral("Error!"));
    EXPECT_EQ(seen[3].caption, QString());
    EXPECT_EQ(seen[3].text, QStringLiteral("q?"));
    EXPECT_FALSE(seen[3].yesNoCancel);
}

}  // namespace
}  // namespace engine
