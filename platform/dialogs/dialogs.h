#pragma once
// Message boxes, questions and prompts. The library itself links no widget code: a
// handler shows the request. The program registers the Qt handler (dialogs_qt.h) at
// start-up; tests install an answerer, and a request that no answerer expects fails
// the test instead of blocking. Without any handler, a request is written to standard
// error and answered with its default (Cancel for prompts, the default button else).

#include <QList>
#include <QString>
#include <QStringList>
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
    OpenFile,  // OK/Cancel; the chosen files in Reply::files
    SaveFile,
    Colour,    // OK/Cancel; the chosen colour in Reply::colour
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
    // File requests: Qt name filters ("Texts (*.txt)"), the one selected first, the
    // options below, and initialText as the start folder or file.
    QStringList nameFilters;
    int selectedFilter = 0;
    bool multiple = false;         // open: more than one file may be chosen
    bool fileMustExist = false;
    bool confirmOverwrite = false;
    // Colour requests (colours as 0xAARRGGBB): the preset colour and the custom colours
    // the box offers.
    quint32 colour = 0xFF000000;
    QList<quint32> customColours;
};

struct Reply {
    Reply() = default;
    Reply(Button chosen, QString entered = {}) : button(chosen), text(std::move(entered)) {}
    Button button = Button::None;
    QString text;  // prompts: what was entered or chosen
    QStringList files;           // file requests: the chosen files, full names
    quint32 colour = 0xFF000000;    // colour requests: the chosen colour
    QList<quint32> customColours;   // colour requests: the custom colours as the box left them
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
