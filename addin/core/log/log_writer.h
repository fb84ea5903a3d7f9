#pragma once
// The add-in's log: topics (table Logging) with lines (table LoggingDetails) under them,
// kept per data set. WriteLog is the only writer; lines always go to the topic written
// last in this load of the add-in.

#include "platform/ado/ado.h"

#include <QString>

namespace duruduz {

// With isTopic, writes a new topic (today's date, the time as "hh:mm:ss") for the data
// set currentUserId, keeps its generated Id as the current topic and returns it.
// Otherwise writes a line under the current topic at the given indent and returns 0.
// Texts are stored exactly as given (apostrophes included). Errors are not trapped.
qint32 WriteLog(platform::ado::Connection& connection, qint32 currentUserId, const QString& text, bool isTopic,
                qint16 indent);

// The current topic's Id (0 before the first topic of this load).
qint32 CurrentLogTopic();
// Forgets the current topic, as a fresh load of the add-in starts.
void ResetLogTopic();

}  // namespace duruduz
