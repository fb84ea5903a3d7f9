/*
 * Finds the per-user data and configuration folders from the environment and offers the file and
 * process helpers built around them. The folders are worked out anew on each call, so a changed
 * variable takes effect at once. The helpers report failure by returning false and fill the error
 * text only when the caller passed a place for it.
 */
#include "platform/freedesktop/xdg_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::freedesktop {
namespace {

// A relative value is ignored like an unset one. cleanPath drops a trailing slash, so "/tmp/data/"
// gives "/tmp/data/applications" without a doubled slash.
QString baseFolder(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + fallbackBelowHome;
}

}  // namespace

QString dataHome() {
    return baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString configHome() {
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString applicationsFolder() {
    return dataHome() + QStringLiteral("/applications");
}

bool makeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return true;
    // Looks again after mkpath, so true means that a folder really stands there.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeFolder(folder)) {
        if (error) *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    QSaveFile file(path);
    // Nothing replaces the old file before commit(). When any step fails, QSaveFile discards its
    // temporary file and the old content stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        if (error) *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool helperInstalled(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool runHelper(const QString& program, const QStringList& arguments, QString* error) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        if (error) *error = program + QStringLiteral(" is not installed");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    if (!process.waitForFinished(60000)) {
        // Killed and then waited for, so that no running child is left when the QProcess object is
        // destroyed.
        process.kill();
        process.waitForFinished();
        if (error) *error = program + QStringLiteral(" did not finish");
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

}  // namespace platform::freedesktop
