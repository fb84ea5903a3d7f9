/*
 * Checks the dialogs without any Qt box, once with scripted answers and once with no handler
 * installed.
 */
#include "platform/dialogs/dialogs.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

using namespace platform::dialogs;

TEST(Dialogs, ScriptedAnswersReachTheCaller) {
    testsupport::ScriptedDialogs script;
    script.expect(Kind::Question, Button::No)
        .expect(Kind::PasswordPrompt, Reply{Button::Ok, "secret"})
        .expect(Kind::TextPrompt, Button::Cancel)
        .expect(Kind::Error);
    EXPECT_EQ(question("", "Delete?"), Button::No);
    EXPECT_EQ(promptPassword("Password", "Enter it"), std::optional<QString>("secret"));
    EXPECT_EQ(promptText("Name", "Enter it", "x"), std::nullopt);
    error("Error!", "Broken");
    // An ASSERT, since the next lines index into the list.
    ASSERT_EQ(script.seen().size(), 4u);
    EXPECT_EQ(script.seen()[3].caption, "Error!");
    EXPECT_EQ(script.seen()[2].initialText, "x");
}

TEST(Dialogs, UnattendedRequestsTakeTheirDefaults) {
    // An empty handler sends ask to answerUnattended. Expecting No below shows that the caller's
    // default counts, not the Yes used without one.
    const Handler previous = setHandler({});
    EXPECT_EQ(question("", "Go on?", false, Button::No), Button::No);
    EXPECT_EQ(promptFolder("Folder", "Pick one"), std::nullopt);
    setHandler(previous);
}
