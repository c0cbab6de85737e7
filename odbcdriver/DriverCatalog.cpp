// The catalog entry points: tables, columns, indexes, keys, types and procedures as results.
#include "Catalog.h"
#include "EntryPoint.h"
#include "Statement.h"

#include <functional>

using namespace EntryPoint;

namespace {

// Any open cursor is closed and the prepared statement dropped before make runs, so a catalog call
// replaces whatever the statement held before. Its result is then installed by SetResult. An
// EDatabaseError from make or SetResult becomes statement diagnostics through Failed. Other
// exceptions go on to the entry point's catch-all.
SQLRETURN RunCatalog(OdbcStatement* st, const std::function<std::unique_ptr<OdbcResult>()>& make) {
    DriverStatement::CloseCursor(st);
    st->Prepared.reset();
    try {
        DriverStatement::SetResult(st, make());
    } catch (const EDatabaseError& e) {
        return DriverStatement::Failed(st, e);
    }
    return SQL_SUCCESS;
}

} // namespace

// ---- catalog ----

SQLRETURN Calls::Tables(SQLHSTMT handle, const QString& table, const QString& types) {
    // A null result from Closing means the handle is not a usable statement.
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // The lambda captures table and types by reference; it runs inside RunCatalog before this call
    // returns. It dereferences st->Dbc->Db, so the connection needs an open database.
    return RunCatalog(st, [&] { return Catalog::Tables(*st->Dbc->Db, table, types); });
}

EXPORT SQLRETURN SQLTables(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                           SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types,
                           SQLSMALLINT typesLength) try {
    // The catalog and schema arguments are ignored; only the table pattern and the types reach
    // Catalog::Tables.
    return Calls::Tables(handle, InText(table, tableLength), InText(types, typesLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::Columns(SQLHSTMT handle, const QString& table, const QString& column) {
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    return RunCatalog(st, [&] { return Catalog::Columns(*st->Dbc->Db, table, column); });
}

EXPORT SQLRETURN SQLColumns(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                            SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                            SQLSMALLINT columnLength) try {
    // As with SQLTables, only the table and column text is used; catalog and schema are ignored.
    return Calls::Columns(handle, InText(table, tableLength), InText(column, columnLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::Statistics(SQLHSTMT handle, const QString& table) {
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    return RunCatalog(st, [&] { return Catalog::Statistics(*st->Dbc->Db, table); });
}

// The unique and reserved flags are ignored; only the table name is passed on.
EXPORT SQLRETURN SQLStatistics(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                               SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT,
                               SQLUSMALLINT) try {
    return Calls::Statistics(handle, InText(table, tableLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::PrimaryKeys(SQLHSTMT handle, const QString& table) {
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    return RunCatalog(st, [&] { return Catalog::PrimaryKeys(*st->Dbc->Db, table); });
}

EXPORT SQLRETURN SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                SQLCHAR* table, SQLSMALLINT tableLength) try {
    return Calls::PrimaryKeys(handle, InText(table, tableLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// The requested SQL type goes straight to Catalog::TypeInfo.
EXPORT SQLRETURN SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT type) try {
    auto st = Closing(handle);
    return st ? RunCatalog(st, [&] { return Catalog::TypeInfo(type); }) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// Every name argument is ignored, so the result never depends on a pattern.
EXPORT SQLRETURN SQLProcedures(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                               SQLCHAR*, SQLSMALLINT) try {
    auto st = Closing(handle);
    return st ? RunCatalog(st, [] { return Catalog::Procedures(); }) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLProcedureColumns(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) try {
    auto st = Closing(handle);
    return st ? RunCatalog(st, [] { return Catalog::ProcedureColumns(); }) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}
