/*
 * Turns each notice, question or prompt into a Request and sends it through ask, which passes it
 * to the installed handler or, when there is none, to answerUnattended. The handler is one value
 * shared by the whole program, so setHandler changes who answers every later request. The prompts
 * then reduce the Reply to an optional text, question to a button, and the notices drop it.
 */
#include "platform/dialogs/dialogs.h"

#include <cstdio>
#include <utility>

namespace platform::dialogs {
namespace {

// Built on first use, so a handler can be installed even while other statics are still being
// initialised. It starts empty, which ask reads as "no handler".
Handler& currentHandler() {
    static Handler handler;
    return handler;
}

std::optional<QString> prompt(Kind kind, const QString& caption, const QString& text, const QString& initial) {
    Request request;
    request.kind = kind;
    request.caption = caption;
    request.text = text;
    request.initialText = initial;
    request.defaultButton = Button::Ok;
    const Reply reply = ask(request);
    // Tests the button, not the text: an empty entry confirmed with Ok stays an empty string,
    // distinct from a cancelled prompt.
    if (reply.button != Button::Ok) {
        return std::nullopt;
    }
    return reply.text;
}

void notice(Kind kind, const QString& caption, const QString& text) {
    Request request;
    request.kind = kind;
    request.caption = caption;
    request.text = text;
    request.defaultButton = Button::Ok;
    ask(request);
}

}  // namespace

Reply answerUnattended(const Request& request) {
    std::fprintf(stderr, "[%s] %s\n", request.caption.toLocal8Bit().constData(), request.text.toLocal8Bit().constData());
    switch (request.kind) {
    case Kind::Question:
        // A question without a default counts as Yes; one with No as its default answers No.
        return {request.defaultButton == Button::None ? Button::Yes : request.defaultButton, {}};
    case Kind::TextPrompt:
    case Kind::PasswordPrompt:
    case Kind::FolderPrompt:
    case Kind::OpenFile:
    case Kind::SaveFile:
    case Kind::Colour:
        return {Button::Cancel, {}};
    default:
        return {Button::Ok, {}};
    }
}

// The old handler is moved out to the caller, who can put it back later.
Handler setHandler(Handler handler) { return std::exchange(currentHandler(), std::move(handler)); }

Reply ask(const Request& request) {
    // Copy first: a handler may install another one while it runs.
    const Handler handler = currentHandler();
    return handler ? handler(request) : answerUnattended(request);
}

void information(const QString& caption, const QString& text) { notice(Kind::Information, caption, text); }
void warning(const QString& caption, const QString& text) { notice(Kind::Warning, caption, text); }
void error(const QString& caption, const QString& text) { notice(Kind::Error, caption, text); }

Button question(const QString& caption, const QString& text, bool withCancel, Button defaultButton) {
    Request request;
    request.kind = Kind::Question;
    request.caption = caption;
    request.text = text;
    request.yesNoCancel = withCancel;
    request.defaultButton = defaultButton;
    return ask(request).button;
}

std::optional<QString> promptText(const QString& caption, const QString& text, const QString& initial) {
    return prompt(Kind::TextPrompt, caption, text, initial);
}
std::optional<QString> promptPassword(const QString& caption, const QString& text) {
    return prompt(Kind::PasswordPrompt, caption, text, {});
}
std::optional<QString> promptFolder(const QString& caption, const QString& text, const QString& initial) {
    return prompt(Kind::FolderPrompt, caption, text, initial);
}

}  // namespace platform::dialogs
