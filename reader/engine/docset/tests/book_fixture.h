/*
 * Turns short descriptions into files to open: pageSpec and objectSpec fill plans, writeBook has
 * aehbuild make the bytes, and writeBytes puts them in the scratch folder and returns the path.
 */
#pragma once
// Small books for the document-set tests, written by the fixture builder.

#include "platform/testsupport/test_env.h"
#include "reader/engine/format/layout.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QString>

namespace engine::testing {

inline aehbuild::ObjectPlan pageSpec(const QByteArray& title, const QByteArray& content) {
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.title = title;
    page.content = content;
    return page;
}

inline aehbuild::ObjectPlan objectSpec(int kind, std::optional<QByteArray> title = std::nullopt) {
    aehbuild::ObjectPlan object;
    object.kind = kind;
    object.title = std::move(title);
    return object;
}

inline QString writeBytes(const QString& name, const QByteArray& bytes) {
    const QString path = testsupport::scratchDir() + QLatin1Char('/') + name;
    // The destructor closes the file on return, so the data is written before a caller opens the
    // path; folders within name must exist already.
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

inline QString writeBook(const QString& name, const aehbuild::BookPlan& plan) {
    return writeBytes(name, aehbuild::build(plan).bytes);
}

// A zero-terminated text, as pages store it.
inline QByteArray z(const char* text) {
    return QByteArray(text) + '\0';
}

}  // namespace engine::testing
