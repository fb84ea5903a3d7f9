/*
 * Checks the path of a help request: a DDE client sends a command, ParseHelpRequest turns it into
 * a link, and HelpServer holds the latest link until a timer tick hands it on. The timer is fired
 * by hand, so a test decides when a tick falls.
 */
#include "reader/app/help_server.h"

#include "platform/dde/client.h"
#include "reader/app/tests/app_fixture.h"

#include <gtest/gtest.h>

namespace readerapp {
namespace {

using testing::ManualTimer;
using testing::offThread;

TEST(HelpRequestTest, ReadsVerbAndLinkOfFirstLine) {
    const QString longLink = "/b/" + QString(200, u'x');
    const struct {
        QString request;
        std::optional<QString> link;
    } cases[] = {
        {"Show /books/Manual.aeh|12", "vexo:///books/Manual.aeh|12"},
        {"show /books/My Manual.aeh|7\r\nShow /other.aeh|1", "vexo:///books/My Manual.aeh|7"},
        {"VISUALIZZA /m.aeh|3", "vexo:///m.aeh|3"},
        {"Show", std::nullopt},
        {"Open /m.aeh|3", std::nullopt},
        {"", std::nullopt},
        {"Show " + longLink, "vexo://" + longLink.left(127)},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseHelpRequest(c.request), c.link) << c.request.toStdString();
}

TEST(HelpServerTest, RequestsWithinOneTickFollowTheLastOnce) {
    auto timer = std::make_unique<ManualTimer>();
    // The reference is taken before the timer moves into the server, which then owns it; the test
    // fires it through this reference.
    ManualTimer& tick = *timer;
    int ticks = 0;
    QStringList followed;
    // The callback needs the server it is passed to, so it goes through a pointer set once the
    // server exists.
    HelpServer* self = nullptr;
    HelpServer server(
        [&] {
            ++ticks;
            if (auto link = self->TakePending()) followed.append(*link);
        },
        std::move(timer));
    self = &server;
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();

    // The client's calls block until the server answers, so they run in another thread while this
    // one handles events.
    offThread([] {
        platform::dde::Client client;
        const int channel = client.initiate("tarnview", "needhelp");
        client.execute(channel, "Show /books/Manual.aeh|6");
        client.execute(channel, "Print /books/Manual.aeh|9");  // acknowledged, ignored
        client.execute(channel, "show /books/Manual.aeh|13");
        client.terminate(channel);
    });
    EXPECT_TRUE(server.RequestPending());
    EXPECT_EQ(server.PendingLink(), "vexo:///books/Manual.aeh|13");
    // The first tick takes the link and the timer stops, so the second fire does nothing and the
    // count stays at 1.
    tick.fire();
    tick.fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(followed, QStringList{"vexo:///books/Manual.aeh|13"});
    EXPECT_FALSE(server.RequestPending());

    // A second reader cannot take the name; the first one keeps answering.
    HelpServer second([] {});
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(second.errorString().contains("Tarnview", Qt::CaseInsensitive));
    offThread([] {
        platform::dde::Client client;
        const int channel = client.initiate("Tarnview", "NeedHelp");
        client.execute(channel, "VISUALIZZA /books/Other.aeh|2");
    });
    EXPECT_EQ(server.PendingLink(), "vexo:///books/Other.aeh|2");
}

}  // namespace
}  // namespace readerapp
