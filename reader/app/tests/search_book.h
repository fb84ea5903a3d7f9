#pragma once
// Writes a planned book into a file and opens it in a set, for the search tests.

#include "reader/engine/docset/aeh_set.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <gtest/gtest.h>

namespace readerapp {

inline void WritePlannedBook(const QString& path, const aehbuild::BookPlan& plan) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(aehbuild::build(plan).bytes);
}

inline void OpenPlannedBook(engine::TAEHset& set, const QString& path, const aehbuild::BookPlan& plan) {
    WritePlannedBook(path, plan);
    ASSERT_TRUE(set.LoadEbookFile(path));
}

}  // namespace readerapp
