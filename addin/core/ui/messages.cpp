/*
 * Builds message texts from string-table ids and shows them as timed information boxes or yes/no
 * questions. Both kinds get their id texts from composeMessage and then add the caller's free
 * text. The registry value SafetyOn steers the questions: "No" skips them unless they are forced,
 * and "Yes" adds a hint on how to switch them off.
 */
#include "addin/core/ui/messages.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "platform/dialogs/dialogs.h"

namespace addin {
namespace {
const QString kLineBreak = QStringLiteral("\r\n");
}

QString composeMessage(qint16 id1, qint16 id2, qint16 id3, qint16 id4) {
    QString message;
    if (id1 > 0) {
        message += LoadResString(id1);
    }
    for (qint16 id : {id2, id3, id4}) {
        if (id > 0) {
            message += kLineBreak + LoadResString(id);
        }
    }
    return message;
}

void ShowTimedMessage(qint32 milliseconds, qint16 id1, qint16 id2, qint16 id3, qint16 id4, const QString& text) {
    QString message = composeMessage(id1, id2, id3, id4);
    if (!text.isEmpty()) {
        // Without id texts the free text stands alone, with no line break before it.
        message = message.isEmpty() ? text : message + kLineBreak + text;
    }
    TimedMsgBox(milliseconds, messageTitle(), message);
}

void TimedMsgBox(qint32 milliseconds, const QString& title, const QString& text) {
    platform::dialogs::Request request;
    request.kind = platform::dialogs::Kind::Information;
    request.caption = title;
    request.text = text;
    request.defaultButton = platform::dialogs::Button::Ok;
    // A time of 0 or less becomes 1, so the request carries a positive timeout.
    request.timeoutMs = milliseconds > 0 ? milliseconds : 1;
    platform::dialogs::ask(request);
}

QString composeQuestion(qint16 id1, qint16 id2, qint16 id3, qint16 id4, const QString& text) {
    QString message = composeMessage(id1, id2, id3, id4);
    // Only a question without free text gets the " ?" ending; otherwise the free text closes the
    // question itself.
    message += text.isEmpty() ? QStringLiteral(" ?") : kLineBreak + text;
    if (modRegistry().SafetyOn == "Yes") {
        if (publieken().LocaleId == "0413") {
            message += kLineBreak + "Selecteer Diversen-> Persoonlijke instellingen-> Diversen->" + kLineBreak +
                       "Veiligheid Aan <Nee> om de vragen kwijt te raken !";
        } else {
            message += kLineBreak + "Select Options-> Personal settings-> Misc-> " + kLineBreak +
                       "Safety On <No>] to get rid of the questions";
        }
    }
    return message;
}

bool AskQuestion(qint32& style, qint16 id1, qint16 id2, qint16 id3, qint16 id4, const QString& text, bool force) {
    // Only the exact value "No" skips the question; an empty or other value still asks. The
    // caller's style stays untouched on this path.
    if (!force && modRegistry().SafetyOn == "No") {
        return true;
    }
    style = style == 0 ? kStyleYesNo | kStyleQuestion : style | kStyleYesNo | kStyleQuestion;
    // The mask 0x300 isolates the default-button bits. A style of 256 becomes 256 + 4 + 32 = 292,
    // and 292 & 0x300 is 256, so No is the default; a style of 0 becomes 36 and leaves Yes.
    const bool secondDefault = (style & 0x300) == kStyleDefaultButton2;
    const platform::dialogs::Button answer =
        platform::dialogs::question(messageTitle(), composeQuestion(id1, id2, id3, id4, text), false,
                                    secondDefault ? platform::dialogs::Button::No : platform::dialogs::Button::Yes);
    return answer == platform::dialogs::Button::Yes;
}

}  // namespace addin
