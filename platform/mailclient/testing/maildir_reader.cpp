/*
 * Hands a Maildir to an embedded Python script in a child process, collects the JSON array that it
 * prints and returns it as Qt JSON, so what the tests see has passed through a mail parser other
 * than ours.
 */
#include "platform/mailclient/testing/maildir_reader.h"

#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace platform::mailclient::testing {

namespace {

// With create=False a missing directory raises instead of being made, so the script exits non-zero
// and the test fails.
const char* kReadMaildir = R"(
import base64, json, mailbox, sys
from email import policy
from email.parser import BytesParser
box = mailbox.Maildir(sys.argv[1], factory=lambda f: BytesParser(policy=policy.default).parse(f), create=False)
out = []
for key in box.keys():
    m = box[key]
    body = m.get_body(preferencelist=("plain",))
    out.append({
        "from": str(m["From"]), "to": str(m["To"]), "subject": str(m["Subject"]),
        "date": str(m["Date"].datetime) if m["Date"] else "", "id": str(m["Message-ID"] or ""),
        "headers": list(m.keys()),
        "body": body.get_content() if body is not None else None,
        "attachments": [{"name": a.get_filename(), "type": a.get_content_type(),
                         "bytes": base64.b64encode(a.get_payload(decode=True)).decode()}
                        for a in m.iter_attachments()],
    })
print(json.dumps(out))
)";

}  // namespace

QJsonArray readMaildir(const QString& path) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", QString::fromUtf8(kReadMaildir), path});
    // waitForFinished also gives false when the process could not start or runs past 60 seconds.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

}  // namespace platform::mailclient::testing
