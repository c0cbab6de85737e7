// The entry points that make and free handles, close a cursor and cancel a statement.
#include "EntryPoint.h"
#include "Statement.h"

using namespace EntryPoint;

// ---- handles ----

EXPORT SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) try {
    // A null output pointer leaves nowhere to put a handle, so the call fails before anything is
    // made.
    if (!output)
        return SQL_ERROR;
    switch (type) {
    case SQL_HANDLE_ENV:
        *output = new OdbcEnvironment;
        return SQL_SUCCESS;
    case SQL_HANDLE_DBC: {
        // A connection must be made under an environment handle; anything else, null included, is
        // refused as an invalid handle.
        auto* env = As<OdbcEnvironment>(input, SQL_HANDLE_ENV);
        if (!env)
            return SQL_INVALID_HANDLE;
        *output = new OdbcConnection(env);
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        auto dbc = Dbc(input);
        if (!dbc)
            return SQL_INVALID_HANDLE;
        // A statement needs an open database. On a connection that is not yet connected, the error
        // is recorded on the connection with SQLSTATE 08003.
        if (!dbc->Db)
            return dbc->Post("08003", "Connection not open");
        auto* st = new OdbcStatement(dbc);
        // The connection keeps each statement made on it; SQLFreeHandle removes the statement from
        // that set before deleting it.
        dbc->Statements.insert(st);
        *output = st;
        return SQL_SUCCESS;
    }
    default:
        return SQL_ERROR;
    }
} catch (...) {
    return Calls::Answer(input, std::current_exception());
}

EXPORT SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) try {
    auto* h = static_cast<OdbcHandle*>(handle);
    // The type passed must match the handle's own, so freeing a statement as a connection, or the
    // reverse, is refused.
    if (!h || h->Type != type)
        return SQL_INVALID_HANDLE;
    if (type == SQL_HANDLE_STMT) {
        auto* st = static_cast<OdbcStatement*>(h);
        const auto held = Hold(st, ReadOn::Stop);
        Q_ASSERT(!DriverStatement::BeingReadOn(st)); // R2 (ResultReader.h)
        st->Dbc->Statements.erase(st);
        delete st;
        return SQL_SUCCESS;
    }
    // A connection that is still connected is not freed: the error goes onto the connection
    // itself, which stays usable.
    if (type == SQL_HANDLE_DBC && static_cast<OdbcConnection*>(h)->Db)
        return h->Post("HY010", "Function sequence error: still connected");
    delete h;
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) try {
    // Closing or dropping takes the stop hold; unbinding and resetting parameters only share it.
    auto st =
        Stmt(handle, option == SQL_CLOSE || option == SQL_DROP ? ReadOn::Stop : ReadOn::Share);
    if (!st)
        return SQL_INVALID_HANDLE;
    switch (option) {
    case SQL_CLOSE:
        // Unlike SQLCloseCursor, this close succeeds even when no cursor is open.
        DriverStatement::CloseCursor(st);
        return SQL_SUCCESS;
    case SQL_UNBIND:
        st->Bindings.clear();
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        st->Parameters.clear();
        return SQL_SUCCESS;
    case SQL_DROP:
        return SQLFreeHandle(SQL_HANDLE_STMT, handle);
    default:
        return st->Post("HY092", "Option type out of range");
    }
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLCloseCursor(SQLHSTMT handle) try {
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // With no open result this reports 24000 on the statement, where SQLFreeStmt with SQL_CLOSE
    // would succeed.
    if (!st->Result)
        return st->Post("24000", "Invalid cursor state");
    DriverStatement::CloseCursor(st);
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLCancel(SQLHSTMT handle) try {
    // Not held: the statement may be running on another thread, holding its connection.
    auto* st = As<OdbcStatement>(handle, SQL_HANDLE_STMT);
    return st ? DriverStatement::Cancel(st) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}
