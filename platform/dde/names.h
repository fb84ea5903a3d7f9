#pragma once
// Where conversations meet: one local socket per service and topic in the user's runtime
// folder, named so that names differing only in letter case meet at the same socket.

#include <QString>

namespace platform::dde {

// The per-user runtime folder `sub` under $XDG_RUNTIME_DIR (or, without it, under a
// private folder of the temporary folder), created with mode 0700 when missing. Empty
// when it cannot be made; `error` then names the folder and the cause.
QString runtimeFolder(const QString& sub, QString* error = nullptr);

// The socket file name (without folder) of a service and topic: both case-folded and
// percent-encoded so that any text stays one file name; long names become a hash.
QString socketName(const QString& service, const QString& topic);

// The full socket path in runtimeFolder("tarn-dde"); empty when that folder cannot be made.
QString socketPath(const QString& service, const QString& topic, QString* error = nullptr);

}  // namespace platform::dde
