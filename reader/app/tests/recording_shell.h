#pragma once
// A shell that records what it is asked to open or start.

#include "reader/app/shell.h"

#include <QList>
#include <QStringList>

namespace readerapp::testing {

class CallLog final : public Shell {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    bool open(const QString& target) override {
        opened << target;
        return true;
    }
    bool start(const QString& program, const QStringList& arguments, const QString&) override {
        started << Start{program, arguments};
        return true;
    }
    QStringList opened;
    QList<Start> started;
};

}  // namespace readerapp::testing
