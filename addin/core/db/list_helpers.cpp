/*
 * Fills list widgets from queries and keeps their selection sensible as items come and go. The
 * business id stored under kItemDataRole ties an item to its database row.
 */
#include "addin/core/db/database.h"

#include <QListWidget>

namespace duruduz {

static_assert(kItemDataRole == Qt::UserRole);

// A row outside the list gives 0, the same answer as an item whose datum is 0.
qint32 ListItemData(const QListWidget* list, int row) {
    const QListWidgetItem* item = list->item(row);
    return item ? item->data(kItemDataRole).toInt() : 0;
}

int FillList(platform::ado::Connection& connection, const QString& sql, QListWidget* list, const QString& textField,
             const QString& idField, qint32 selectId) {
    platform::ado::Recordset rs = connection.execute(sql);
    // Cleared only after the query succeeded, so a refused statement leaves the old items in
    // place.
    list->clear();
    if (!rs.eof()) {
        // Look the two columns up once; a missing one raises before anything is added.
        const int textIndex = rs.fieldIndex(textField);
        const int idIndex = rs.fieldIndex(idField);
        if (textIndex < 0 || idIndex < 0) {
            rs.field(textIndex < 0 ? textField : idField);  // raises the not-found error
        }
        for (; !rs.eof(); rs.moveNext()) {
            auto* item = new QListWidgetItem(rs.field(textIndex).toString());
            item->setData(kItemDataRole, rs.field(idIndex).toInt());
            list->addItem(item);
        }
    }
    rs.close();
    for (int row = 0; row < list->count(); ++row) {
        if (ListItemData(list, row) == selectId) {
            list->setCurrentRow(row);
            break;
        }
    }
    return list->count();
}

QListWidgetItem* AddSortedListItem(QListWidget* list, const QString& text, qint32 id) {
    // Equal texts are passed over, so a new item lands behind them: "bakker" added to akkerman,
    // Bakker, Zwart goes to row 2.
    int row = 0;
    while (row < list->count() && list->item(row)->text().compare(text, Qt::CaseInsensitive) <= 0) ++row;
    auto* item = new QListWidgetItem(text);
    item->setData(kItemDataRole, id);
    list->insertItem(row, item);
    return item;
}

void SelectFirstListItem(QListWidget* list, int index) {
    if (list->count() == 0) {
        return;
    }
    if (list->currentRow() < 0) {
        // An index outside the list falls back to the first item.
        list->setCurrentRow(index >= 0 && index < list->count() ? index : 0);
    }
    list->setFocus();
}

void RemoveListItem(QListWidget* list) {
    const int selected = list->currentRow();
    if (selected < 0) {
        return;
    }
    const int last = list->count() - 1;
    // takeItem hands ownership to the caller, hence the delete. The row is then set explicitly in
    // each case: removing row 2 of three selects row 1, and removing row 0 of two selects nothing.
    delete list->takeItem(selected);
    if (list->count() == 0 || (selected == 0 && last == 1)) {
        list->setCurrentRow(-1);
    } else if (selected < last) {
        list->setCurrentRow(selected);
    } else {
        list->setCurrentRow(selected - 1);
    }
}

}  // namespace duruduz
