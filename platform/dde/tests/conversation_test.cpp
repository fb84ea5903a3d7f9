/*
 * Runs the blocking client against real servers over local sockets, covering normal conversations,
 * refusals, name clashes, stale sockets, malformed input, time-outs and a server that goes away.
 * Where a client needs answers, the server runs in a ServerThread and its handlers write to a
 * Recorder, which the test compares at the end. Tests that expect listen() to fail use a plain
 * Server in the test's own thread, since no event loop is needed for that. The sockets lie in the
 * user's real runtime folder, so a server already running there under one of these names would
 * disturb the tests.
 */
#include "platform/dde/client.h"
#include "platform/dde/frame.h"
#include "platform/dde/names.h"
#include "platform/dde/server.h"
#include "platform/dde/testing/server_thread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QStringList>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using platform::dde::Client;
using platform::dde::Error;
using platform::dde::Handlers;
using platform::dde::Server;
using platform::dde::testing::ServerThread;
using platform::dde::testing::SteppingClock;

namespace {

// What the server thread's handlers saw, read from the test's thread.
struct Recorder {
    QMutex mutex;
    QStringList seen;
    void add(const QString& line) {
        QMutexLocker lock(&mutex);
        seen << line;
    }
    // Returns a copy made under the lock, so the caller compares a snapshot while handlers may
    // still be adding lines.
    QStringList lines() {
        QMutexLocker lock(&mutex);
        return seen;
    }
};

// The handlers keep a reference to the recorder, which must therefore outlive the server: the
// tests declare it first, so that it is destroyed last. Execute and poke record before they
// decide, so refused calls show up in the list too; requests are not recorded.
Handlers recordingHandlers(Recorder& recorder) {
    Handlers h;
    h.execute = [&recorder](const QString& command) {
        recorder.add("execute " + command);
        return !command.startsWith("fail");
    };
    h.poke = [&recorder](const QString& item, const QString& data) {
        recorder.add("poke " + item + "=" + data);
        return item == "To";
    };
    h.request = [](const QString& item) -> std::optional<QString> {
        if (item == "Status") return QString("ready");
        return std::nullopt;
    };
    return h;
}

// When nothing is thrown, the failure is recorded and Protocol returned; no test here expects that
// kind, so the caller's comparison fails as well. Exceptions of other types pass through to the
// test framework.
Error::Kind kindOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no error raised";
    return Error::Kind::Protocol;
}

// A socket file at `path` whose owner is gone: bound, never listened on, closed.
void leaveStaleSocket(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that a terminating zero still fits after the path. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_LT(size_t(bytes.size()), sizeof(address.sun_path));
    memcpy(address.sun_path, bytes.constData(), bytes.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Binding creates the file and closing the descriptor does not remove it. With no listener
    // behind it, a later connect is refused, which listen() takes as the sign of a stale socket.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

}  // namespace

TEST(DdeConversation, ExecutePokeAndRequestReachTheServerWhateverTheLetterCaseOfItsName) {
    Recorder recorder;
    ServerThread server("Tarnview", "NeedHelp", recordingHandlers(recorder));
    ASSERT_TRUE(server.listening()) << server.errorString().toStdString();

    Client client;
    // The spelling differs from the server's on purpose: it has to match both in the socket's file
    // name and in the server's check of the initiate message.
    const int channel = client.initiate("tarnview", "needhelp");
    EXPECT_GE(channel, 1);
    client.execute(channel, "Show /opt/ct/CarrowAndTessel.Aeh|12");
    EXPECT_EQ(kindOf([&] { client.execute(channel, "fail this"); }), Error::Kind::Refused);
    client.poke(channel, "To", "(Jan Smit@Fax 020-1234567)");
    EXPECT_EQ(kindOf([&] { client.poke(channel, "From", "x"); }), Error::Kind::Refused);
    EXPECT_EQ(client.request(channel, "Status"), "ready");
    EXPECT_EQ(kindOf([&] { client.request(channel, "Nothing"); }), Error::Kind::Refused);
    EXPECT_TRUE(client.isOpen(channel)) << "a refusal leaves the channel open";

    // Opened while the first channel is still open, so the two must be separate conversations with
    // numbers of their own; ending the first must not touch the second.
    const int second = client.initiate("TARNVIEW", "NEEDHELP");
    EXPECT_NE(second, channel);
    client.terminate(channel);
    EXPECT_EQ(kindOf([&] { client.execute(channel, "Show x|1"); }), Error::Kind::UnknownChannel);
    client.execute(second, "Show y|2");
    client.terminateAll();
    EXPECT_FALSE(client.isOpen(second));

    // "Show x|1" is missing because its channel was already terminated and the call failed in the
    // client. The two refused calls are present, as they did reach the handlers.
    EXPECT_EQ(recorder.lines(), QStringList({"execute Show /opt/ct/CarrowAndTessel.Aeh|12", "execute fail this",
                                             "poke To=(Jan Smit@Fax 020-1234567)", "poke From=x", "execute Show y|2"}));
}

TEST(DdeConversation, NobodyServingIsReportedAtOnceNamingServiceAndTopic) {
    Client client;
    try {
        client.initiate("BITWARE", "Control");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::NoServer);
        EXPECT_TRUE(e.message().contains("\"BITWARE\"") && e.message().contains("\"Control\""))
            << e.message().toStdString();
    }
}

TEST(DdeConversation, ASecondServerOfOneNameFailsAndTheFirstKeepsServing) {
    Recorder recorder;
    ServerThread first("Tarnview", "NeedHelp", recordingHandlers(recorder));
    ASSERT_TRUE(first.listening());

    Server second("TARNVIEW", "needhelp");
    // The probe's connection is taken up by the system on behalf of the first server's listening
    // socket, so this fails without waiting for that server's thread.
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(second.errorString().contains("another program")) << second.errorString().toStdString();
    // A live name is turned down before listen() gets to removing anything, so the first server's
    // file must still be there.
    EXPECT_TRUE(QFileInfo::exists(platform::dde::socketPath("Tarnview", "NeedHelp")));

    Client client;
    client.execute(client.initiate("Tarnview", "NeedHelp"), "Show still|1");
    EXPECT_EQ(recorder.lines(), QStringList({"execute Show still|1"}));
}

TEST(DdeConversation, AStaleSocketWhoseOwnerIsGoneIsTakenOver) {
    const QString path = platform::dde::socketPath("BITWARE", "SendFax");
    leaveStaleSocket(path);

    Recorder recorder;
    ServerThread server("BITWARE", "SendFax", recordingHandlers(recorder));
    ASSERT_TRUE(server.listening()) << server.errorString().toStdString();
    Client client;
    client.poke(client.initiate("bitware", "sendfax"), "To", "(x)");
    EXPECT_EQ(recorder.lines(), QStringList({"poke To=(x)"}));
}

TEST(DdeConversation, AFolderWhereTheSocketMustBeIsReportedNotRemoved) {
    const QString path = platform::dde::socketPath("Blocked", "Topic");
    leaveStaleSocket(path);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));

    Server server("Blocked", "Topic");
    // A folder is no socket, so the connect fails and nobody is found serving; the path can then
    // be neither removed as a file nor listened on. The subfolder makes sure that not even a
    // folder removal could succeed.
    EXPECT_FALSE(server.listen());
    EXPECT_TRUE(server.errorString().contains(path)) << server.errorString().toStdString();
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
}

TEST(DdeConversation, AMalformedOrOversizedFrameEndsOnlyItsOwnConversation) {
    Recorder recorder;
    ServerThread server("Tarnview", "NeedHelp", recordingHandlers(recorder));
    ASSERT_TRUE(server.listening());
    Client client;
    const int good = client.initiate("Tarnview", "NeedHelp");

    // The header announces 0x7fffffff = 2147483647 bytes, far over the limit, and no payload
    // follows: the server has to give up on the length alone. The explicit size 4 matters in the
    // next header, whose zero bytes would otherwise end the string.
    const QByteArray oversized("\x7f\xff\xff\xff", 4);
    // The length 2 is correct, one byte of kind and one of text, so only the kind 'Z' is wrong.
    const QByteArray unknownKind = QByteArray("\x00\x00\x00\x02", 4) + "Zz";
    // A well-formed frame at the wrong time: the server refuses whatever comes before an initiate,
    // and the handler must not see "Show x|1".
    const QByteArray beforeInitiate = platform::dde::encodeFrame({platform::dde::MessageKind::Execute, "Show x|1"});
    for (const QByteArray& junk : {oversized, unknownKind, beforeInitiate}) {
        QLocalSocket raw;
        raw.connectToServer(platform::dde::socketPath("Tarnview", "NeedHelp"));
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(junk);
        ASSERT_TRUE(raw.waitForBytesWritten(5000));
        // The server ends this conversation: the socket is closed from its side.
        while (raw.state() == QLocalSocket::ConnectedState) {
            // The wait also returns false when the peer closes, so the state decides whether that
            // was a time-out. A refusal may arrive before the close, hence the loop that reads it
            // away.
            ASSERT_TRUE(raw.waitForReadyRead(5000) || raw.state() != QLocalSocket::ConnectedState);
            raw.readAll();
        }
        client.execute(good, "Show after|2");
    }
    // end() takes a conversation out of the map before it closes the socket, so once the client
    // has seen the close the count is already down to the good one.
    EXPECT_EQ(server.conversationCount(), 1);
    EXPECT_EQ(recorder.lines(), QStringList({"execute Show after|2", "execute Show after|2", "execute Show after|2"}));
}

TEST(DdeConversation, AServerThatDoesNotAnswerTimesOutOnTheInjectedClock) {
    // Listening in this thread, whose event loop never runs during the call: the
    // connection is accepted by the system, but nobody answers.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(platform::dde::socketPath("Silent", "Topic")));

    // Each reading adds 100 ms: if the first gives 100, the sixth gives 600 and the 500 ms are
    // over. The bound of 10 readings below leaves some room.
    SteppingClock clock(100);
    Client client(500, clock);
    EXPECT_EQ(kindOf([&] { client.initiate("Silent", "Topic"); }), Error::Kind::Timeout);
    EXPECT_LE(clock.readings(), 10) << "the time-out was measured on the injected clock";
}

TEST(DdeConversation, AServerThatGoesAwayEndsTheChannelWithAnError) {
    Client client;
    int channel = 0;
    {
        // The inner scope destroys the server, and its destructor waits for the thread, so the
        // conversation is closed and the socket file gone before the next call.
        ServerThread server("Tarnview", "NeedHelp");
        ASSERT_TRUE(server.listening());
        channel = client.initiate("Tarnview", "NeedHelp");
    }
    EXPECT_EQ(kindOf([&] { client.execute(channel, "Show x|1"); }), Error::Kind::Disconnected);
    EXPECT_FALSE(client.isOpen(channel));
    EXPECT_EQ(kindOf([&] { client.initiate("Tarnview", "NeedHelp"); }), Error::Kind::NoServer);
}

TEST(DdeConversation, TextsThatCannotBeSentAreRefusedBeforeSending) {
    ServerThread server("Tarnview", "NeedHelp");
    ASSERT_TRUE(server.listening());
    Client client;
    const int channel = client.initiate("Tarnview", "NeedHelp");
    // The explicit length 3 keeps the zero character in the middle; without it the text would end
    // after "T".
    EXPECT_EQ(kindOf([&] { client.poke(channel, QString::fromUtf8("T\0o", 3), "x"); }), Error::Kind::BadArgument);
    // The text alone fills the limit, and the byte for the message kind takes the frame one over
    // it.
    EXPECT_EQ(kindOf([&] { client.execute(channel, QString(platform::dde::kMaxFrameBytes, 'x')); }),
              Error::Kind::BadArgument);
    client.execute(channel, "Show x|1");  // the channel is still good
}
