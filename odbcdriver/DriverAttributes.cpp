// The entry points that set and read an environment's, a connection's and a statement's
// attributes.
#include "EntryPoint.h"
#include "Statement.h"

using namespace EntryPoint;

namespace {

// A statement attribute that the connection also keeps as the default of new statements.
SQLRETURN SetCursorType(OdbcHandle* h, SQLULEN value, SQLULEN& target) {
    // Keyset-driven and dynamic requests are downgraded: a value of SQL_CURSOR_DYNAMIC stores
    // SQL_CURSOR_STATIC in target and returns what Post gives for state 01S02 on h. The target is
    // written before posting, so the caller holds the downgraded value either way.
    if (value == SQL_CURSOR_KEYSET_DRIVEN || value == SQL_CURSOR_DYNAMIC) {
        target = SQL_CURSOR_STATIC;
        return h->Post("01S02", "Option value changed: the cursor is static");
    }
    // Forward-only, static and any other value are stored as given, without checking.
    target = value;
    return SQL_SUCCESS;
}

} // namespace

// ---- attributes ----

EXPORT SQLRETURN SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER) try {
    auto* env = As<OdbcEnvironment>(handle, SQL_HANDLE_ENV);
    if (!env)
        return SQL_INVALID_HANDLE;
    // Only the ODBC version is kept. Every other attribute is accepted and ignored. The integer
    // arrives in the pointer argument itself, so it is cast through SQLLEN rather than
    // dereferenced.
    if (attribute == SQL_ATTR_ODBC_VERSION)
        env->Version = SQLINTEGER(reinterpret_cast<SQLLEN>(value));
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                               SQLINTEGER*) try {
    auto* env = As<OdbcEnvironment>(handle, SQL_HANDLE_ENV);
    if (!env)
        return SQL_INVALID_HANDLE;
    // A null buffer gets nothing written and still succeeds. Every attribute but the version reads
    // as 0, written as a SQLINTEGER whatever the buffer length says.
    if (value)
        *static_cast<SQLINTEGER*>(value) = attribute == SQL_ATTR_ODBC_VERSION ? env->Version : 0;
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER) try {
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    // Integer attributes travel in the pointer value, so it is read through SQLLEN and then made
    // unsigned.
    const SQLULEN v = SQLULEN(reinterpret_cast<SQLLEN>(value));
    // Only EDatabaseError is caught here and turned into connection diagnostics by Failed; other
    // exceptions reach the outer catch and Calls::Answer.
    try {
        switch (attribute) {
        case SQL_ATTR_AUTOCOMMIT:
            // Any value other than SQL_AUTOCOMMIT_ON turns autocommit off. Turning it on while a
            // transaction is open commits that transaction at once. If the commit throws, the flag
            // is already true.
            dbc->AutoCommit = v == SQL_AUTOCOMMIT_ON;
            if (dbc->AutoCommit && dbc->Db && dbc->Db->InTransaction())
                dbc->Db->Commit();
            return SQL_SUCCESS;
        case SQL_ATTR_ACCESS_MODE:
            // A hint, as with the Access driver: the programs still write through connections
            // they open read-only (the removal of a registration row).
            dbc->ReadOnly = v == SQL_MODE_READ_ONLY;
            return SQL_SUCCESS;
        case SQL_ATTR_CURSOR_TYPE: {
            // The connection's CursorType takes the possibly downgraded value and is then copied
            // to every statement in dbc->Statements. The 01S02 warning is returned only after that
            // copy.
            const SQLRETURN rc = SetCursorType(dbc, v, dbc->CursorType);
            // As SQLSetConnectOption always did: statements already made take it too.
            for (OdbcStatement* st : dbc->Statements)
                st->CursorType = dbc->CursorType;
            return rc;
        }
        // Bookmarks and timeout are stored unchecked, for GetConnectAttr to report back.
        case SQL_ATTR_USE_BOOKMARKS:
            dbc->UseBookmarks = v;
            return SQL_SUCCESS;
        case SQL_ATTR_QUERY_TIMEOUT:
            dbc->QueryTimeout = v;
            return SQL_SUCCESS;
        default:
            return SQL_SUCCESS; // login timeout, isolation, ...: nothing to do here
        }
    } catch (const EDatabaseError& e) {
        return DriverStatement::Failed(dbc, e);
    }
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// Numeric attributes go out through OutNumber as a SQLUINTEGER, so v is narrowed from SQLULEN. The
// current catalog is the only text attribute, and unknown attributes read as 0 with success.
SQLRETURN Calls::GetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                TextOut text, SQLINTEGER* length) {
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    SQLULEN v = 0;
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
        v = dbc->AutoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
        break;
    case SQL_ATTR_ACCESS_MODE:
        v = dbc->ReadOnly ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE;
        break;
    // Reported as serializable whatever was set, since SQLSetConnectAttr ignores isolation.
    case SQL_ATTR_TXN_ISOLATION:
        v = SQL_TXN_SERIALIZABLE;
        break;
    case SQL_ATTR_CURSOR_TYPE:
        v = dbc->CursorType;
        break;
    case SQL_ATTR_USE_BOOKMARKS:
        v = dbc->UseBookmarks;
        break;
    case SQL_ATTR_QUERY_TIMEOUT:
        v = dbc->QueryTimeout;
        break;
    case SQL_ATTR_CONNECTION_DEAD:
        // The connection counts as dead exactly when no database is open.
        v = dbc->Db ? SQL_CD_FALSE : SQL_CD_TRUE;
        break;
    case SQL_ATTR_CURRENT_CATALOG:
        // Written to the text buffer: the open database's path, or empty text when not connected.
        return OutText(dbc, dbc->Db ? dbc->Db->Path() : QString(), text, nullptr, length);
    default:
        break;
    }
    return OutNumber(SQLUINTEGER(v), value, length);
}

EXPORT SQLRETURN SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER bufferLength, SQLINTEGER* length) try {
    // Narrow builds the text buffer from value and bufferLength; numeric attributes still write
    // through the raw value.
    return Calls::GetConnectAttr(handle, attribute, value, Narrow(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER) try {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    const SQLULEN v = SQLULEN(reinterpret_cast<SQLLEN>(value));
    switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
        // The cursor type cannot change while a result is open; the request gets state 24000
        // instead.
        if (st->Result)
            return st->Post("24000", "Invalid cursor state: a result is open");
        return SetCursorType(st, v, st->CursorType);
    case SQL_ATTR_CURSOR_SCROLLABLE:
        if (st->Result)
            return st->Post("24000", "Invalid cursor state: a result is open");
        // Asking for scrollable turns forward-only into static. Asking for nonscrollable changes
        // nothing, so a static cursor stays static.
        if (v == SQL_SCROLLABLE && st->CursorType == SQL_CURSOR_FORWARD_ONLY)
            st->CursorType = SQL_CURSOR_STATIC;
        return SQL_SUCCESS;
    case SQL_ATTR_USE_BOOKMARKS:
        st->UseBookmarks = v;
        return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT:
        st->QueryTimeout = v;
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_ARRAY_SIZE:
        // Zero is raised to 1 by qMax, so 0 gives 1 and 10 stays 10; the same holds for the rowset
        // and paramset sizes.
        st->RowArraySize = qMax<SQLULEN>(v, 1);
        return SQL_SUCCESS;
    case SQL_ROWSET_SIZE:
        st->RowsetSize = qMax<SQLULEN>(v, 1);
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE:
        st->BindType = v;
        return SQL_SUCCESS;
    // The pointer-valued attributes keep the application's pointer itself, not the value it points
    // at.
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
        st->BindOffset = static_cast<SQLULEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR:
        st->RowsFetched = static_cast<SQLULEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR:
        st->RowStatus = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
        st->FetchBookmark = value;
        return SQL_SUCCESS;
    // Max length and concurrency are stored as given, unchecked.
    case SQL_ATTR_MAX_LENGTH:
        st->MaxLength = v;
        return SQL_SUCCESS;
    case SQL_ATTR_CONCURRENCY:
        st->Concurrency = v;
        return SQL_SUCCESS;
    case SQL_ATTR_PARAMSET_SIZE:
        st->ParamsetSize = qMax<SQLULEN>(v, 1);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_TYPE:
        st->ParamBindType = v;
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
        st->ParamBindOffset = static_cast<SQLULEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        st->ParamsProcessed = static_cast<SQLULEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR:
        st->ParamStatus = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_OPERATION_PTR:
        st->ParamOperation = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    default:
        return SQL_SUCCESS; // no-scan, ...: nothing to do here
    }
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) try {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    SQLULEN v = 0;
    switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
        v = st->CursorType;
        break;
    case SQL_ATTR_CURSOR_SCROLLABLE:
        // Scrollability is derived from the cursor type: only forward-only reads as
        // SQL_NONSCROLLABLE.
        v = st->CursorType == SQL_CURSOR_FORWARD_ONLY ? SQL_NONSCROLLABLE : SQL_SCROLLABLE;
        break;
    case SQL_ATTR_USE_BOOKMARKS:
        v = st->UseBookmarks;
        break;
    case SQL_ATTR_QUERY_TIMEOUT:
        v = st->QueryTimeout;
        break;
    case SQL_ATTR_ROW_ARRAY_SIZE:
        v = st->RowArraySize;
        break;
    case SQL_ROWSET_SIZE:
        v = st->RowsetSize;
        break;
    case SQL_ATTR_ROW_BIND_TYPE:
        v = st->BindType;
        break;
    case SQL_ATTR_CONCURRENCY:
        v = st->Concurrency;
        break;
    case SQL_ATTR_ROW_NUMBER:
        // The row number is RowsetStart only while the current rowset holds rows; otherwise it is
        // 0.
        v = st->RowsetRows > 0 ? SQLULEN(st->RowsetStart) : 0;
        break;
    case SQL_ATTR_PARAMSET_SIZE:
        v = st->ParamsetSize;
        break;
    case SQL_ATTR_PARAM_BIND_TYPE:
        v = st->ParamBindType;
        break;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
        // Stored pointers are returned as their address, carried in the integer value.
        v = SQLULEN(reinterpret_cast<quintptr>(st->ParamBindOffset));
        break;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        v = SQLULEN(reinterpret_cast<quintptr>(st->ParamsProcessed));
        break;
    case SQL_ATTR_PARAM_STATUS_PTR:
        v = SQLULEN(reinterpret_cast<quintptr>(st->ParamStatus));
        break;
    case SQL_ATTR_PARAM_OPERATION_PTR:
        v = SQLULEN(reinterpret_cast<quintptr>(st->ParamOperation));
        break;
    // All four descriptor handles are refused with HYC00, so no descriptor object is ever handed
    // out.
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
        return st->Post("HYC00", "Descriptors are not supported");
    // Unknown attributes read as 0 and succeed.
    default:
        break;
    }
    // Unlike GetConnectAttr, v is passed on as a full SQLULEN.
    return OutNumber(v, value, length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}
