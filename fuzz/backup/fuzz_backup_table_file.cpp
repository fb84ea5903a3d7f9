// Any bytes read as each of the eight table files: no crash; what was read, written again,
// reads back to the same rows and writes the same bytes (a fixed point); every insert
// statement holds exactly one literal per column, each of which the reader accepts. The
// same bytes read as a set's manifest: accepted only when they are exactly what the
// writer makes of the entries read.
#include "addin/admin/backup/table_file.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

using namespace duruduz::backup;

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// Splits the "Values (...)" part of an insert at commas outside apostrophes.
QStringList valueLiterals(const QString& sql) {
    const qsizetype at = sql.indexOf(QStringLiteral(") Values ("));
    require(at > 0 && sql.endsWith(u')'));
    const QString values = sql.mid(at + 10, sql.size() - at - 11);
    QStringList out;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] == u'\'')
            quoted = !quoted;
        else if (values[i] == u',' && !quoted) {
            out << values.mid(start, i - start);
            start = i + 1;
        }
    }
    require(!quoted);
    out << values.mid(start);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString fault;
    if (const auto manifest = ReadManifest(bytes, fault)) {
        require(manifest->size() == BackupTables().size());
        require(WriteManifest(*manifest) == bytes);
    } else {
        require(!fault.isEmpty());
    }
    for (const TableLayout& layout : BackupTables()) {
        const TableFileContent first = ReadTableFile(layout, bytes);
        const QByteArray written = WriteTableFile(layout, first.rows);
        const TableFileContent second = ReadTableFile(layout, written);
        require(second.rejected.empty());
        require(second.rows.size() == first.rows.size());
        for (std::size_t r = 0; r < first.rows.size(); ++r) {
            require(second.rows[r].size() == first.rows[r].size());
            for (std::size_t f = 0; f < first.rows[r].size(); ++f) require(second.rows[r][f] == first.rows[r][f]);
            const QStringList literals = valueLiterals(InsertStatement(layout, first.rows[r]));
            require(literals.size() == layout.fieldCount());
            static const QRegularExpression plain(
                QStringLiteral(R"(^(Null|True|False|-?\d+|#\d{2}/\d{2}/\d{4}#|#\d{2}:\d{2}:\d{2}#)$)"));
            static const QRegularExpression quoted(QStringLiteral(R"(^'([^']|'')*'$)"),
                                                   QRegularExpression::DotMatchesEverythingOption);
            for (const QString& literal : literals)
                require(plain.match(literal).hasMatch() || quoted.match(literal).hasMatch());
        }
        require(WriteTableFile(layout, second.rows) == written);
    }
    return 0;
}
