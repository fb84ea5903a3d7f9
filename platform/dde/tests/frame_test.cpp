/*
 * Checks the wire format in both directions and the naming of sockets. Messages pass through
 * encodeFrame() into a FrameReader and must come back equal, however the bytes are split, while
 * hand-built bad frames must put the reader into a failed state that it does not leave. The last
 * test checks that socket names ignore letter case, stay apart for different inputs and remain
 * short single file names.
 */
#include "platform/dde/frame.h"
#include "platform/dde/names.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using platform::dde::encodeFrame;
using platform::dde::FrameReader;
using platform::dde::kMaxFrameBytes;
using platform::dde::Message;
using platform::dde::MessageKind;

namespace {

// Builds a frame by hand, so that payloads encodeFrame() would not produce can be tested. The
// length comes first, high byte first, and counts the kind byte: "Tbye" is preceded by 00 00 00
// 04.
QByteArray frameOf(const QByteArray& payload) {
    const auto n = static_cast<quint32>(payload.size());
    QByteArray frame;
    frame.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return frame + payload;
}

}  // namespace

TEST(DdeFrame, EveryMessageReadsBackWhetherItArrivesWholeOrByteByByte) {
    const std::vector<Message> messages = {
        {MessageKind::Initiate, "Tarnview", "NeedHelp"},
        {MessageKind::Execute, "Show /opt/ct/CarrowAndTessel.Aeh|12"},
        {MessageKind::Execute, "two\nlines, \xc3\xa9t\xc3\xa9 and \xf0\x9f\x93\x96"},
        {MessageKind::Poke, "To", QString::fromUtf8("(Fax a\0b)", 9)},
        {MessageKind::Request, "Status"},
        {MessageKind::Terminate},
        {MessageKind::Ack},
        {MessageKind::Nack, "refused"},
        {MessageKind::Data, ""},
    };
    QByteArray stream;
    for (const auto& m : messages) stream += encodeFrame(m);

    FrameReader whole;
    whole.append(stream);
    // Gets one byte at a time and is asked after each, so an incomplete frame must yield nothing
    // without counting as an error.
    FrameReader trickle;
    std::vector<Message> trickled;
    for (char c : stream) {
        trickle.append(QByteArray(1, c));
        while (auto m = trickle.next()) trickled.push_back(*m);
    }
    for (const auto& expected : messages) {
        auto got = whole.next();
        ASSERT_TRUE(got) << whole.error().toStdString();
        EXPECT_EQ(*got, expected);
    }
    // An empty result means either "no complete frame yet" or "failed"; only both checks together
    // show that the stream was used up cleanly.
    EXPECT_FALSE(whole.next());
    EXPECT_FALSE(whole.failed());
    EXPECT_EQ(trickled, messages);
}

TEST(DdeFrame, ALeadingByteOrderMarkIsPartOfTheText) {
    FrameReader reader;
    reader.append(frameOf("E\xef\xbb\xbfx"));
    const auto message = reader.next();
    ASSERT_TRUE(message);
    // EF BB BF is U+FEFF in UTF-8, which a decoder may silently drop as a byte order mark; the
    // text must keep both characters.
    EXPECT_EQ(message->first, QString(QChar(0xfeff)) + "x");
}

TEST(DdeFrame, MalformedFramesFailTheReaderForGood) {
    const QByteArray oversizedHeader("\x00\x10\x00\x01", 4);  // 1 MiB + 1, no payload needed
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty frame", frameOf({})},
        {"unknown kind", frameOf("Xhello")},
        {"initiate without topic", frameOf("ITarnview")},
        {"poke without data", frameOf("PTo")},
        {"invalid UTF-8", frameOf("Eab\xff\xfe")},
        {"truncated UTF-8 sequence", frameOf("E\xe2\x82")},
        {"terminate with text", frameOf("Tbye")},
        {"oversized length", oversizedHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader;
        // The valid frame behind the bad one shows that the reader does not pick up again at the
        // next frame.
        reader.append(c.bytes + encodeFrame({MessageKind::Execute, "after"}));
        EXPECT_FALSE(reader.next());
        EXPECT_TRUE(reader.failed());
        EXPECT_FALSE(reader.next()) << "a failed reader hands out nothing more";
    }
}

TEST(DdeFrame, UnsendableMessagesEncodeToNothing) {
    EXPECT_TRUE(encodeFrame({MessageKind::Poke, QString::fromUtf8("It\0em", 5), "x"}).isEmpty());
    EXPECT_TRUE(encodeFrame({MessageKind::Execute, QString(kMaxFrameBytes, 'x')}).isEmpty());
    // One byte of kind plus kMaxFrameBytes - 1 of text is exactly the limit, which is still
    // allowed; the line above is one byte over.
    EXPECT_FALSE(encodeFrame({MessageKind::Execute, QString(kMaxFrameBytes - 1, 'x')}).isEmpty());
}

TEST(DdeNames, ServiceAndTopicMeetWithoutRegardToLetterCase) {
    using platform::dde::socketName;
    EXPECT_EQ(socketName("Tarnview", "NeedHelp"), socketName("TARNVIEW", "needhelp"));
    EXPECT_NE(socketName("Tarnview", "NeedHelp"), socketName("Tarnview", "Need"));
    // The separator cannot be forged by the names themselves.
    EXPECT_NE(socketName("a@b", "c"), socketName("a", "b@c"));
    // The 300 accented letters take six characters each ("%c3%a9"), 1800 in all, and so exercise
    // the hashed form; the empty name gives just "@topic".
    for (const QString& odd : {QString("../../etc"), QString("a/b"), QString(300, QChar(0x00e9)), QString()}) {
        const QString name = socketName(odd, "topic");
        EXPECT_FALSE(name.contains('/')) << name.toStdString();
        EXPECT_LE(name.size(), 64);
        EXPECT_NE(name, socketName(odd + "x", "topic"));
    }
    const QString path = platform::dde::socketPath("Tarnview", "NeedHelp");
    EXPECT_TRUE(QFileInfo(QFileInfo(path).path()).isDir());
}
