#pragma once
// A fresh database with the add-in's tables for a benchmark: a SQLite file in a
// temporary folder, or a new PostgreSQL database on the server TARN_TEST_PGSQL names
// (dropped again at the end).
#include "addin/core/db/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace bench_support {

inline QString postgresString() {
    const QString server = qEnvironmentVariable("TARN_TEST_PGSQL");
    return server.isEmpty() ? QString() : QStringLiteral("Driver={PostgreSQL Unicode};CommLog=0;") + server + u';';
}

// A fresh database with the add-in's tables: a SQLite file, or a new PostgreSQL database.
struct Database {
    QTemporaryDir folder;
    QString connectionString;
    QString adminString;
    QString name;

    explicit Database(bool postgres) {
        if (!postgres) {
            connectionString =
                QStringLiteral("Driver={SQLite3};Database=") + folder.path() + QStringLiteral("/b.sqlite;");
        } else {
            adminString = postgresString() + QStringLiteral("Database=postgres;");
            name = QStringLiteral("tarn_bench_%1").arg(QCoreApplication::applicationPid());
            platform::ado::Connection admin;
            admin.open(adminString);
            admin.execute("DROP DATABASE IF EXISTS " + name);
            admin.execute("CREATE DATABASE " + name);
            connectionString = postgresString() + QStringLiteral("Database=") + name + u';';
        }
        platform::ado::Connection c;
        c.open(connectionString);
        duruduz::CreateSchema(c);
    }
    ~Database() {
        if (!name.isEmpty()) {
            platform::ado::Connection admin;
            admin.open(adminString);
            admin.execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        }
    }
};

}  // namespace bench_support
