#pragma once
// Messages that close themselves after a time, and yes/no questions that the safety
// setting can switch off. Texts come from the string table by id; titles are the
// corporate title while the corporate data set is in use, else the personal one.

#include <QString>
#include <QtGlobal>

namespace addin {

// Message box styles of the original platform that the add-in passes around.
constexpr qint32 kStyleYesNo = 4;
constexpr qint32 kStyleQuestion = 32;
constexpr qint32 kStyleDefaultButton2 = 256;

// The texts of the ids above 0 joined by line breaks (a message without id1 begins with
// a line break, as ids 2 to 4 are each preceded by one).
QString composeMessage(qint16 id1, qint16 id2, qint16 id3, qint16 id4);

void ShowTimedMessage(qint32 milliseconds, qint16 id1, qint16 id2, qint16 id3, qint16 id4, const QString& text);
// An OK box titled `title` that closes itself (and nothing else) after the time.
void TimedMsgBox(qint32 milliseconds, const QString& title, const QString& text);

// True when the answer is Yes. Without force and with "Safety on" set to "No" the answer
// is Yes without asking. A style of 0 becomes Yes/No with the question icon; any other
// style gets those flags combined in (256 makes No the default button). The caller's
// style is changed to what was shown.
bool AskQuestion(qint32& style, qint16 id1, qint16 id2, qint16 id3, qint16 id4, const QString& text, bool force);
// The question's text as AskQuestion shows it.
QString composeQuestion(qint16 id1, qint16 id2, qint16 id3, qint16 id4, const QString& text);

}  // namespace addin
