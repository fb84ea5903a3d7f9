#pragma once
// The add-in's database access: the ODBC data source "CarrowTesselAddIn" (found or
// registered for the current user), the tables made from the SQL files under
// resources/sql, the literals every statement is built with, new rows numbered by the id
// their insert generated, and the list-box helpers every window fills from a query.
//
// Nothing here traps errors: a refused statement raises platform::ado::Error, which the
// calling window's handler reports.

#include "platform/ado/ado.h"
#include "platform/ado/data_sources.h"

#include <QDate>
#include <QString>

class QListWidget;
class QListWidgetItem;

namespace duruduz {

inline constexpr const char* kDataSourceName = "CarrowTesselAddIn";
inline constexpr const char* kDataSourceDescription = "Carrow and Tessel Addin";
inline constexpr const char* kDataSourceDriver = "SQLite3";
// The database file in the add-in's data folder. Not an Access file, so not ".mdb".
inline constexpr const char* kDatabaseFileName = "CarrowAndTessel.sqlite";
// What start-up opens the one shared connection with.
inline constexpr const char* kConnectionString = "DSN=CarrowTesselAddIn";

// True when a data source named "CarrowTesselAddIn" (any letter case) is registered.
bool DataSourceExists();

// Registers the user data source "CarrowTesselAddIn" on the SQLite3 driver for the given
// database file. A refusal comes back with the installer's message.
platform::ado::RegistrationResult Create_Odbc_Dsn(const QString& databaseFile);

// The statements that create every table with its seed rows (the one System row and the
// Menus rows) for a database kind, as kept in resources/sql.
QString SchemaSql(platform::ado::Dialect dialect);
// True when the add-in's tables exist on the connection.
bool SchemaExists(platform::ado::Connection& connection);
// Creates the tables and seed rows in one transaction (nothing is left half made).
void CreateSchema(platform::ado::Connection& connection);
// Creates them when they are missing; true when it did.
bool EnsureSchema(platform::ado::Connection& connection);

// A text made safe for an SQL text literal; the caller adds the surrounding apostrophes.
// Every apostrophe is doubled, so the stored text is exactly what the user typed
// ("O'Brien" stays "O'Brien", and so does a text that begins and ends with one).
QString SqlQuote(const QString& value);
QString SqlQuote(qint64 value);
// A date as month/day/year ("mm/dd/yyyy") for a date literal between "#" signs.
QString SqlDate(const QDate& value);

// Numbers the row the last insert on this connection made: sets its business id column
// to its Id, touching no other row (not another user's pending row either). Returns the
// new id.
qint32 AssignBusinessId(platform::ado::Connection& connection, const QString& table, const QString& businessIdColumn);
// Runs an insert and numbers its row (AssignBusinessId); returns the new id.
qint32 InsertAndNumber(platform::ado::Connection& connection, const QString& insertSql, const QString& table,
                       const QString& businessIdColumn);

// The role under which list items keep their 32-bit item datum (the row's business id).
inline constexpr int kItemDataRole = 0x0100;  // Qt::UserRole
qint32 ListItemData(const QListWidget* list, int row);

// Fills the list from a query: one item per row with textField as its text and idField
// as its datum, then selects the first item whose datum is selectId (none when no item
// has it). Returns the number of items.
int FillList(platform::ado::Connection& connection, const QString& sql, QListWidget* list, const QString& textField,
             const QString& idField, qint32 selectId);

// Adds an item with its datum where it belongs among items sorted by text (before the
// first whose text follows it, letter case ignored), as the lists are filled in name
// order; returns it.
QListWidgetItem* AddSortedListItem(QListWidget* list, const QString& text, qint32 id);

// The whole text of a text or long-text field; "" for Null.
QString ReadMemoField(const platform::ado::Field& field);

// Selects item index when the list has items and none is selected, then gives the list
// the focus.
void SelectFirstListItem(QListWidget* list, int index = 0);
// Removes the selected item and selects the neighbour: the item now at its place, or the
// one before it when it was the last; nothing when the list is empty or it was the first
// of two.
void RemoveListItem(QListWidget* list);

}  // namespace duruduz
