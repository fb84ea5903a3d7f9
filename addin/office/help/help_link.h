#pragma once
// The manual, one key away: every add-in window opens the manual in the reader on its
// own page. A running reader is found by its window caption; otherwise it is started
// from the add-in's folder on the page. The page is then sent over the word
// processor's DDE conversation with the reader, and a minimised reader is restored.

#include "platform/dde/clock.h"

#include <QString>
#include <stdexcept>

class QWidget;

namespace addin::office {

// The reader's program and the manual, both in the add-in's folder.
inline constexpr const char* kReaderProgram = "tarnview";
inline constexpr const char* kManualFile = "CarrowAndTessel.aeh";
inline constexpr const char* kReaderService = "Tarnview";
inline constexpr const char* kHelpTopic = "needhelp";
inline constexpr const char* kManualCaption = "CARDORA MANUAL";

class HelpLinkError : public std::runtime_error {
public:
    explicit HelpLinkError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// How long a freshly started reader is given to open its DDE service, and how often it
// is asked meanwhile; the clock is replaceable so tests need not wait.
struct HelpLinkTiming {
    int startWaitMs = 5000;
    int pollMs = 100;
    const platform::dde::Clock* clock = nullptr;  // the system clock when none
};
void setHelpLinkTiming(const HelpLinkTiming& timing);

// Where the reader and the manual are, looked for in this order: the reader in the
// add-in library's folder, in the install prefix's "bin" (the library lies in
// <prefix>/lib/duruduz, so <folder>/../../bin, or <folder>/../bin for <prefix>/lib), then on
// PATH; the manual in the library's folder, then beside the reader (the folder of the
// reader as found, then the folder a link to it points into). Raises HelpLinkError
// naming what is missing and where it was looked for.
struct HelpFiles {
    QString reader;
    QString manual;
};
HelpFiles FindHelpFiles();

// Opens the manual on `page` (passed through as given, may be empty). Raises
// HelpLinkError naming the missing program or manual, or a reader that does not
// answer. The reader is started hidden and shows itself on the page it is sent; one
// started just now that does not answer in time is shown on the page of its command
// line, and when it has no window to show the user is told.
void ShowHelpPage(QWidget* window, const QString& page);
// ShowHelpPage for key and menu handlers: a failure is shown as an error message.
void OpenHelpPage(QWidget* window, const QString& page);

// The first task window whose caption, in capitals, holds `text` (given in capitals),
// or 0.
quint32 FindWindowByCaption(const QString& text);
// The window's show command (0 hidden, 1 normal, 2 minimised, 3 maximised); 0 when
// there is no such window.
int GetShowCommand(quint32 handle);
void RestoreWindow(quint32 handle);

}  // namespace addin::office
