/*
 * Gives a test process its own directories, a Qt platform without a display and a dialog handler
 * that fails the test. Set-up creates a temporary root, which the path functions read and
 * tear-down deletes. The dialog handler is process-wide: ScriptedDialogs replaces it for its own
 * lifetime and then puts the earlier one back.
 */
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace testsupport {
namespace {

// Null before set-up and after tear-down; the QTemporaryDir it owns removes the directory when
// destroyed.
std::unique_ptr<QTemporaryDir>& rootHolder() {
    static std::unique_ptr<QTemporaryDir> root;
    return root;
}

// With no default case, compilers can warn about a Kind that is not handled; a value outside the
// enum gives "?".
const char* kindName(platform::dialogs::Kind kind) {
    using platform::dialogs::Kind;
    switch (kind) {
    case Kind::Information: return "information";
    case Kind::Warning: return "warning";
    case Kind::Error: return "error";
    case Kind::Question: return "question";
    case Kind::TextPrompt: return "text prompt";
    case Kind::PasswordPrompt: return "password prompt";
    case Kind::FolderPrompt: return "folder prompt";
    case Kind::OpenFile: return "open file";
    case Kind::SaveFile: return "save file";
    case Kind::Colour: return "colour";
    }
    return "?";
}

// Installed by the test main: a dialog no test asked for fails that test.
platform::dialogs::Reply unexpectedDialog(const platform::dialogs::Request& request) {
    ADD_FAILURE() << "unexpected " << kindName(request.kind) << " box: \"" << request.caption.toStdString()
                  << "\" " << request.text.toStdString();
    // ADD_FAILURE does not stop the test, so the calling code still needs an answer and gets
    // Cancel.
    return {platform::dialogs::Button::Cancel, {}};
}

}  // namespace

// Called by the test mains before Qt starts.
void setUpProcessEnvironment() {
    auto& root = rootHolder();
    root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tarn-test-XXXXXX");
    const QString base = root->path();
    for (const char* sub : {"config", "data", "runtime", "scratch"}) {
        QDir(base).mkpath(sub);
    }
    // The XDG rules want the runtime directory open to its owner alone.
    QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_CONFIG_HOME", (base + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").toLocal8Bit().constData(), 1);
    // Qt reads this when the application object is built, so setting it later has no effect.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::dialogs::setHandler(unexpectedDialog);
}

void tearDownProcessEnvironment() { rootHolder().reset(); }

// wasSet_ is kept apart from previous_ because qgetenv returns an empty array both for an unset
// and for an empty variable.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const QByteArray& value)
    : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
    qputenv(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (wasSet_) {
        qputenv(name_, previous_);
    } else {
        qunsetenv(name_);
    }
}

QString tempRoot() { return rootHolder() ? rootHolder()->path() : QString(); }
QString scratchDir() { return tempRoot() + "/scratch"; }

ScriptedDialogs::ScriptedDialogs() {
    // The handler captures this, so the object must stay at its address while installed.
    previous_ = platform::dialogs::setHandler([this](const platform::dialogs::Request& request) {
        // Recorded before any check, so unexpected and mismatched requests are in seen_ too.
        seen_.push_back(request);
        if (script_.empty()) {
            return unexpectedDialog(request);
        }
        // The entry is copied out, so it outlives pop_front. A mismatch uses it up as well, and
        // the next dialog meets the next entry.
        auto [kind, reply] = script_.front();
        script_.pop_front();
        if (kind != request.kind) {
            ADD_FAILURE() << "expected a " << kindName(kind) << " box, got a " << kindName(request.kind) << ": "
                          << request.text.toStdString();
            return platform::dialogs::Reply{platform::dialogs::Button::Cancel, {}};
        }
        return reply;
    });
}

ScriptedDialogs::~ScriptedDialogs() {
    // Putting back the previous handler lets scripts nest, provided the inner one is destroyed
    // first.
    platform::dialogs::setHandler(previous_);
    EXPECT_TRUE(script_.empty()) << script_.size() << " expected dialog(s) never shown";
}

// Replies are given in the order of these calls; returning the object allows them to be chained.
ScriptedDialogs& ScriptedDialogs::expect(platform::dialogs::Kind kind, platform::dialogs::Reply reply) {
    script_.emplace_back(kind, std::move(reply));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expect(platform::dialogs::Kind kind, platform::dialogs::Button button) {
    return expect(kind, platform::dialogs::Reply{button, {}});
}

}  // namespace testsupport
