#pragma once
// Message boxes, questions and prompts. The library itself links no widget code: a
// handler shows the request. The program registers the Qt handler (dialogs_qt.h) at
// start-up; tests install an answerer, and a request that no answerer expects fails
// the test instead of blocking. Without any handler, a request is written to standard
// error and answered with its default (Cancel for prompts, the default button else).

#include <QString>
#include <functional>
#include <optional>

namespace platform::dialogs {

enum class Kind {
    Information,  // OK
    Warning,      // OK
    Error,        // OK
    Question,     // buttons as given
    TextPrompt,   // OK/Cancel with a line edit
    PasswordPrompt,
    FolderPrompt,
};

enum class Button { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct Request {
    Kind kind = Kind::Information;
    QString caption;
    QString text;
    QString initialText;           // prompts: the preset value
    bool yesNoCancel = false;      // questions: offer Cancel beside Yes and No
    Button defaultButton = Button::None;
    int timeoutMs = 0;             // > 0: the box closes itself and answers defaultButton
};

struct Reply {
    Button button = Button::None;
    QString text;  // prompts: what was entered or chosen
};

using Handler = std::function<Reply(const Request&)>;

// Answers as nobody can: writes "[caption] text" to standard error and answers the
// default (the default button for questions, OK for notices, Cancel for prompts).
Reply answerUnattended(const Request& request);

// Installs the handler that answers every request; answers the previous one.
Handler setHandler(Handler handler);
Reply ask(const Request& request);

void information(const QString& caption, const QString& text);
void warning(const QString& caption, const QString& text);
void error(const QString& caption, const QString& text);
Button question(const QString& caption, const QString& text, bool withCancel = false,
                Button defaultButton = Button::Yes);
// Prompts answer nothing when cancelled.
std::optional<QString> promptText(const QString& caption, const QString& text, const QString& initial = {});
std::optional<QString> promptPassword(const QString& caption, const QString& text);
std::optional<QString> promptFolder(const QString& caption, const QString& text, const QString& initial = {});

}  // namespace platform::dialogs
