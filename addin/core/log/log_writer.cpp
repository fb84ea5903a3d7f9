#include "addin/core/log/log_writer.h"

#include "addin/core/db/database.h"

#include <QDate>
#include <QTime>

namespace duruduz {
namespace {

// The topic written last in this load; lines go under it.
qint32 topicId = 0;

}  // namespace

qint32 WriteLog(platform::ado::Connection& connection, qint32 currentUserId, const QString& text, bool isTopic,
                qint16 indent) {
    if (isTopic) {
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        // All parts in one pass: the user's text is inserted once and never scanned for
        // placeholders ("rebate %4" stays that text).
        connection.execute(QStringLiteral("Insert into logging (Topic,Datum,Tijd,User_Id) Values('%1',#%2#,'%3',%4)")
                               .arg(SqlQuote(text), SqlDate(QDate::currentDate()), time,
                                    QString::number(currentUserId)));
        // The generated Id names exactly this topic, even when another topic with the
        // same text was written in the same second.
        topicId = static_cast<qint32>(connection.lastInsertId());
        return topicId;
    }
    connection.execute(
        QStringLiteral("Insert into LoggingDetails (Topic_Id,Indent,LineMessage,User_Id) Values(%1,%2,'%3',%4)")
            .arg(QString::number(topicId), QString::number(indent), SqlQuote(text), QString::number(currentUserId)));
    return 0;
}

qint32 CurrentLogTopic() {
    return topicId;
}

void ResetLogTopic() {
    topicId = 0;
}

}  // namespace duruduz
