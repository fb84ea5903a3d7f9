#pragma once
// Reads the messages of a Maildir with Python's mailbox and email packages, so tests see
// our outbox as another program does.

#include <QJsonArray>
#include <QString>

namespace platform::mailclient::testing {

// One object per message: "from", "to", "subject", "date", "id", "headers" (names),
// "body" (the plain-text part, decoded, line ends as sent) and "attachments" ({"name",
// "type" (the MIME type), "bytes" as base64}).
// A failing reader fails the running test and gives an empty array.
QJsonArray readMaildir(const QString& path);

}  // namespace platform::mailclient::testing
