/*
 * Turns a service and topic into the path of the socket file where both ends of a conversation
 * meet. socketPath() first has runtimeFolder() find or create the per-user folder, then appends
 * the name from socketName(). A folder that cannot be had travels up as an empty string, with the
 * cause left in `error` when the caller passed one.
 */
#include "platform/dde/names.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace platform::dde {
namespace {

// Socket paths are limited to 107 bytes; names longer than this become a hash.
constexpr qsizetype kMaxPlainName = 64;

// Works on the UTF-8 bytes and keeps a-z, 0-9, '-' and '_': "a/b" becomes "a%2fb". As '@' and '%'
// are escaped too, the '@' that socketName() inserts can only be the separator.
QByteArray encodeName(const QString& name) {
    const QByteArray bytes = name.toCaseFolded().toUtf8();
    QByteArray out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_') {
            out.append(c);
        } else {
            out.append('%');
            out.append(QByteArray::number(u, 16).rightJustified(2, '0'));
        }
    }
    return out;
}

bool makePrivateFolder(const QString& path, QString* error) {
    QFileInfo info(path);
    if (!info.exists()) {
        if (!QDir().mkpath(path)) {
            if (error) *error = QStringLiteral("Cannot create the folder \"%1\".").arg(path);
            return false;
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // QFileInfo caches what it has read, so without this isDir() below could still answer for
        // the missing folder.
        info.refresh();
    }
    if (!info.isDir()) {
        if (error) *error = QStringLiteral("\"%1\" is not a folder.").arg(path);
        return false;
    }
    return true;
}

}  // namespace

QString runtimeFolder(const QString& sub, QString* error) {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        base = QDir::tempPath() + QStringLiteral("/tarn-runtime-%1").arg(getuid());
        if (!makePrivateFolder(base, error)) {
            return {};
        }
    }
    const QString folder = base + QLatin1Char('/') + sub;
    return makePrivateFolder(folder, error) ? folder : QString();
}

QString socketName(const QString& service, const QString& topic) {
    QByteArray name = encodeName(service) + '@' + encodeName(topic);
    if (name.size() > kMaxPlainName) {
        // Always 2 + 40 = 42 characters. It has no '@', which a plain name always has, so the two
        // forms cannot coincide.
        name = "h-" + QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex();
    }
    return QString::fromLatin1(name);
}

QString socketPath(const QString& service, const QString& topic, QString* error) {
    const QString folder = runtimeFolder(QStringLiteral("tarn-dde"), error);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + socketName(service, topic);
}

}  // namespace platform::dde
