#pragma once
// Test support shared by every test program: a private environment per test process,
// and a scripted answerer for message boxes and prompts.

#include "platform/dialogs/dialogs.h"

#include <QByteArray>
#include <QString>
#include <deque>

namespace testsupport {

// The private folders the test main made for this process (under one temporary root,
// removed when the process ends): XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR
// (mode 0700) and a scratch folder for the test's own files.
QString tempRoot();
QString scratchDir();

// Sets an environment variable for the object's lifetime; on destruction the variable is
// put back as it was, unset when it was not set before.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* name_;
    bool wasSet_;
    QByteArray previous_;
};

// Answers expected dialogs in order. Any request beyond the script, or of another kind
// than expected, fails the running test and answers Cancel. Installed for the lifetime
// of the object; on destruction a script that was not used up fails the test.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs& expect(platform::dialogs::Kind kind, platform::dialogs::Reply reply);
    ScriptedDialogs& expect(platform::dialogs::Kind kind, platform::dialogs::Button button = platform::dialogs::Button::Ok);
    const std::vector<platform::dialogs::Request>& seen() const { return seen_; }

private:
    std::deque<std::pair<platform::dialogs::Kind, platform::dialogs::Reply>> script_;
    std::vector<platform::dialogs::Request> seen_;
    platform::dialogs::Handler previous_;
};

}  // namespace testsupport
