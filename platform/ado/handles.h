#pragma once
// The ODBC handles behind a Connection, shared by the files that implement it.

#include "platform/ado/ado.h"

#include <sql.h>
#include <sqlext.h>

namespace platform::ado {

inline bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

struct Connection::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT exec = SQL_NULL_HSTMT;    // runs every statement, one at a time
    SQLHSTMT lastId = SQL_NULL_HSTMT;  // prepared query for the last generated id
    bool connected = false;
    Dialect dialect = Dialect::Unknown;
    // The SQLite driver has only narrow calls and takes and gives UTF-8 there; through the
    // wide calls the driver manager would convert as UCS-2, which breaks every character
    // beyond the basic plane (and costs a conversion each way). So statements and texts
    // go to it as UTF-8 directly.
    bool utf8 = false;
    bool inTransaction = false;  // between beginTrans and its commit or rollback

    ~Handles() { release(); }
    void release() {
        for (SQLHSTMT* stmt : {&exec, &lastId}) {
            if (*stmt != SQL_NULL_HSTMT) {
                SQLFreeHandle(SQL_HANDLE_STMT, *stmt);
                *stmt = SQL_NULL_HSTMT;
            }
        }
        if (connected) {
            SQLDisconnect(dbc);
            connected = false;
        }
        inTransaction = false;
        if (dbc != SQL_NULL_HDBC) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
    }
};

}  // namespace platform::ado
