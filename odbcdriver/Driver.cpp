// The ODBC 3 entry points unixODBC's driver manager calls; the manager maps the ODBC 2 calls
// of an application onto them.
#include "Calls.h"
#include "Catalog.h"
#include "Convert.h"
#include "ResultReader.h"
#include "Statement.h"
#include "Text.h"

#include <QDir>
#include <odbcinst.h>

// odbcinst.h defines an empty EXPORT; here it marks the entry points the driver manager finds.
#undef EXPORT
// C linkage and default visibility let the driver manager find the entry points by their plain
// names in the shared library.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The handle is cast to T only when its Type tag matches, otherwise the answer is null. A
// statement passed where a connection is expected is thus refused rather than misread.
template <typename T> T* As(SQLHANDLE h, SQLSMALLINT type) {
    auto* handle = static_cast<OdbcHandle*>(h);
    return handle && handle->Type == type ? static_cast<T*>(handle) : nullptr;
}

// What a call does with a query's rows still being read on for its connection.
enum class ReadOn {
    Wait,  // waits for the last row
    Share, // goes ahead when they are its own statement's: a call that only reads the result
    Stop,  // stops the reading at once when they are its own statement's, or it disconnects
};

// The connection a handle belongs to, held for the call: its lock taken, so the calls on one
// connection and its statements never run at once, and rows still being read on dealt with as
// `readOn` says.
std::unique_lock<std::recursive_mutex> Hold(OdbcHandle* h, ReadOn readOn = ReadOn::Wait) {
    // Only statement and connection handles have a connection. An environment handle or null gives
    // an empty lock, which holds nothing.
    OdbcConnection* dbc = !h                           ? nullptr
                          : h->Type == SQL_HANDLE_STMT ? static_cast<OdbcStatement*>(h)->Dbc
                          : h->Type == SQL_HANDLE_DBC  ? static_cast<OdbcConnection*>(h)
                                                       : nullptr;
    if (!dbc)
        return {};
    // The mutex is recursive, so a held call can enter another entry point on the same connection.
    // SQLFreeStmt does this with SQLFreeHandle, and SQLDisconnect does it for each statement.
    std::unique_lock lock(dbc->Lock);
    // With no rows being read on, the lock alone is enough.
    if (!dbc->Reader)
        return lock;
    // The connection itself counts as owning the reader, so a connection call with Stop ends the
    // reading too.
    const bool own = dbc->Reader->Reads(h) || h == dbc;
    if (readOn == ReadOn::Share && own)
        return lock;
    if (readOn == ReadOn::Stop && own)
        dbc->Reader->Stop();
    // Unless shared, the reader is dropped here, after Stop when asked, while the connection lock
    // is held.
    dbc->Reader.reset();
    return lock;
}

// A statement or connection handle for one call, its connection held while the call runs and
// the diagnostics of its last call cleared; a statement's pending cancel is carried out first.
template <typename T> class Held {
public:
    // The lock is taken before the diagnostics are cleared, so no other call on the connection
    // sees them half cleared. A null handle still gives an object, which converts to null for the
    // caller's check.
    explicit Held(T* handle, ReadOn readOn = ReadOn::Wait)
        : FHandle(handle), FLock(Hold(handle, readOn)) {
        if (!FHandle)
            return;
        FHandle->Diags.clear();
        // Only statements carry a cancel to take; for a connection this branch is compiled out.
        if constexpr (std::is_same_v<T, OdbcStatement>)
            DriverStatement::TakeCancel(FHandle);
    }
    // The conversion lets callers test the handle with ! and pass it where a raw pointer is
    // expected, while the lock lasts as long as the Held.
    operator T*() const { return FHandle; }
    T* operator->() const { return FHandle; }

private:
    T* FHandle;
    // The lock is released when the Held is destroyed at the end of the entry point, after the
    // call's work and its results are written.
    std::unique_lock<std::recursive_mutex> FLock;
};

// A statement for a call that waits for any rows still being read on its connection before it
// runs.
Held<OdbcStatement> Stmt(SQLHSTMT h, ReadOn readOn = ReadOn::Wait) {
    return Held(As<OdbcStatement>(h, SQL_HANDLE_STMT), readOn);
}

// A statement for a call that only reads its result, its attributes, its bindings or its
// diagnostics: it goes ahead while the statement's own rows are still being read on.
Held<OdbcStatement> Cursor(SQLHSTMT h) {
    return Stmt(h, ReadOn::Share);
}

// A statement for a call that drops its result (closes, frees, prepares or runs it anew): the
// rows still read on for it are not waited for.
Held<OdbcStatement> Closing(SQLHSTMT h) {
    return Stmt(h, ReadOn::Stop);
}

// A connection for one call, waiting by default for rows still being read on.
Held<OdbcConnection> Dbc(SQLHDBC h, ReadOn readOn = ReadOn::Wait) {
    return Held(As<OdbcConnection>(h, SQL_HANDLE_DBC), readOn);
}

// "key=value;key={value};..." as a map with upper-cased keys. A value in braces is read whole,
// ";" and "=" included, a doubled "}" standing for one; a part without "=" is skipped.
QMap<QString, QString> ParseAttributes(const QString& text) {
    QMap<QString, QString> map;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // Each pass reads one part starting at i: end is the next ';' and eq the next '='.
        qsizetype end = text.indexOf(';', i);
        const qsizetype eq = text.indexOf('=', i);
        // A part with no '=' before its ';', such as "DRIVER" in "DRIVER;DBQ=x", is skipped whole.
        if (eq < 0 || (end >= 0 && end < eq)) {
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Keys are trimmed and upper-cased, so "dbq = x" is stored under "DBQ".
        const QString key = text.mid(i, eq - i).trimmed().toUpper();
        qsizetype at = eq + 1;
        while (at < n && text[at].isSpace())
            ++at;
        QString value;
        // A braced value copies characters up to the first lone '}', each "}}" adding one '}' and
        // skipping its second. For "{a;b}}c}" the value is "a;b}c".
        if (at < n && text[at] == '{') {
            for (++at; at < n && (text[at] != '}' || text.mid(at, 2) == "}}"); ++at) {
                value += text[at];
                at += text[at] == '}';
            }
            // After the closing brace, the part ends at the next ';', so any text between '}' and
            // ';' is ignored.
            end = text.indexOf(';', at);
        } else {
            // An unbraced value runs from the '=' to the next ';' or the end and is trimmed. A
            // later '=' inside it stays part of the value.
            end = text.indexOf(';', eq);
            value = text.mid(eq + 1, (end < 0 ? n : end) - eq - 1).trimmed();
        }
        // A part with an empty key, such as "=x", is dropped. A repeated key keeps its last value,
        // because insert replaces.
        if (!key.isEmpty())
            map.insert(key, value);
        i = end < 0 ? n : end + 1;
    }
    return map;
}

// Reads one key of the data source's section in odbc.ini through the installer library into a
// 1024-byte buffer. An absent key gives an empty string.
QString DsnValue(const QString& dsn, const char* key) {
    char buffer[1024] = {0};
    SQLGetPrivateProfileString(dsn.toUtf8().constData(), key, "", buffer, sizeof buffer,
                               "odbc.ini");
    return QString::fromUtf8(buffer);
}

// Opens the database file (DBQ) or the folder of table files (DefaultDir); attributes missing
// from the connect string come from the data source.
SQLRETURN Open(OdbcConnection* dbc, QMap<QString, QString> attributes) {
    // Attributes in the connect string win over the data source: DBQ and DEFAULTDIR are looked up
    // only when missing and a DSN is named. DBQ is read under its own name and DEFAULTDIR under
    // "DefaultDir".
    const QString dsn = attributes.value("DSN");
    for (const char* key : {"DBQ", "DEFAULTDIR"})
        if (!attributes.contains(key) && !dsn.isEmpty())
            attributes.insert(key, DsnValue(dsn, key == QString("DBQ") ? "DBQ" : "DefaultDir"));
    const QString dbq = QDir::fromNativeSeparators(attributes.value("DBQ"));
    const QString folder = QDir::fromNativeSeparators(attributes.value("DEFAULTDIR"));
    // With neither a file nor a folder, the connection stays closed and IM002 is posted with the
    // DSN in the message.
    if (dbq.isEmpty() && folder.isEmpty())
        return dbc->Post("IM002",
                         "Data source name not found and no DBQ or DefaultDir given: " + dsn);
    // A database file takes precedence; the folder of table files is opened only when DBQ is
    // empty.
    try {
        dbc->Db =
            dbq.isEmpty() ? SqlConnection::OpenFolder(folder) : SqlConnection::OpenDatabase(dbq);
    } catch (const EDatabaseError& e) {
        // Only database errors become 08001 here; any other exception reaches the entry point's
        // catch.
        return dbc->Post("08001", e.Message());
    }
    // DataSource is set only after a successful open; GetInfo reports it as SQL_DATA_SOURCE_NAME.
    dbc->DataSource = dsn;
    return SQL_SUCCESS;
}

// A catalog call closes the statement's cursor and drops its prepared text before the new result
// set is made. A database error from make is reported on the statement.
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

// A statement attribute that the connection also keeps as the default of new statements.
SQLRETURN SetCursorType(OdbcHandle* h, SQLULEN value, SQLULEN& target) {
    // Keyset-driven and dynamic requests are stored as static and reported with 01S02. Any other
    // value, forward-only and static included, is stored as given.
    if (value == SQL_CURSOR_KEYSET_DRIVEN || value == SQL_CURSOR_DYNAMIC) {
        target = SQL_CURSOR_STATIC;
        return h->Post("01S02", "Option value changed: the cursor is static");
    }
    target = value;
    return SQL_SUCCESS;
}

} // namespace

// Only handles tagged as environment, connection or statement are answered. Share lets a
// statement's own rows go on being read while the diagnostic is posted. Any exception while
// posting gives a plain SQL_ERROR, keeping the function noexcept.
SQLRETURN Calls::Answer(SQLHANDLE handle, const std::exception_ptr& error) noexcept {
    auto* h = static_cast<OdbcHandle*>(handle);
    if (!h ||
        (h->Type != SQL_HANDLE_ENV && h->Type != SQL_HANDLE_DBC && h->Type != SQL_HANDLE_STMT))
        return SQL_ERROR;
    try {
        const auto held = Hold(h, ReadOn::Share);
        return DriverStatement::Failed(h, error);
    } catch (...) {
        return SQL_ERROR;
    }
}

// ---- handles ----

EXPORT SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) try {
    // A null output pointer gives SQL_ERROR without any diagnostic.
    if (!output)
        return SQL_ERROR;
    switch (type) {
    case SQL_HANDLE_ENV:
        *output = new OdbcEnvironment;
        return SQL_SUCCESS;
    case SQL_HANDLE_DBC: {
        // A connection needs a valid environment handle as its input.
        auto* env = As<OdbcEnvironment>(input, SQL_HANDLE_ENV);
        if (!env)
            return SQL_INVALID_HANDLE;
        *output = new OdbcConnection(env);
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        // A statement needs an open connection. The new statement is registered in the
        // connection's set so that SQLDisconnect can free it.
        auto dbc = Dbc(input);
        if (!dbc)
            return SQL_INVALID_HANDLE;
        if (!dbc->Db)
            return dbc->Post("08003", "Connection not open");
        auto* st = new OdbcStatement(dbc);
        dbc->Statements.insert(st);
        *output = st;
        return SQL_SUCCESS;
    }
    // Descriptor handles and any other types are refused with SQL_ERROR.
    default:
        return SQL_ERROR;
    }
} catch (...) {
    // An exception here, such as memory running out in new, is answered on the input handle, since
    // no output exists yet.
    return Calls::Answer(input, std::current_exception());
}

EXPORT SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) try {
    auto* h = static_cast<OdbcHandle*>(handle);
    // The given type must match the handle's own tag.
    if (!h || h->Type != type)
        return SQL_INVALID_HANDLE;
    if (type == SQL_HANDLE_STMT) {
        auto* st = static_cast<OdbcStatement*>(h);
        // Freeing a statement stops its own rows being read on. It is then removed from the
        // connection's set under the connection lock before it is deleted.
        const auto held = Hold(st, ReadOn::Stop);
        st->Dbc->Statements.erase(st);
        delete st;
        return SQL_SUCCESS;
    }
    // A connection must be disconnected first: a Db still open gives HY010 and the handle stays
    // alive.
    if (type == SQL_HANDLE_DBC && static_cast<OdbcConnection*>(h)->Db)
        return h->Post("HY010", "Function sequence error: still connected");
    // Environments and disconnected connections are deleted without further checks.
    delete h;
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) try {
    // SQL_CLOSE and SQL_DROP stop the statement's own reader; the other options wait for it.
    auto st = Stmt(handle, option == SQL_CLOSE || option == SQL_DROP ? ReadOn::Stop : ReadOn::Wait);
    if (!st)
        return SQL_INVALID_HANDLE;
    switch (option) {
    case SQL_CLOSE:
        DriverStatement::CloseCursor(st);
        return SQL_SUCCESS;
    case SQL_UNBIND:
        st->Bindings.clear();
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        st->Parameters.clear();
        return SQL_SUCCESS;
    case SQL_DROP:
        // SQLFreeHandle runs while this call still holds the connection; the recursive mutex lets
        // it take the lock again.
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
    // Unlike SQL_CLOSE in SQLFreeStmt, closing with no open result is an error, 24000.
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
    // A cancel that DriverStatement::Cancel leaves pending is carried out by the next held call on
    // the statement, through TakeCancel in the Held constructor.
    return st ? DriverStatement::Cancel(st) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// ---- attributes ----

EXPORT SQLRETURN SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER) try {
    auto* env = As<OdbcEnvironment>(handle, SQL_HANDLE_ENV);
    if (!env)
        return SQL_INVALID_HANDLE;
    // Only the ODBC version is kept; every other environment attribute is accepted and ignored.
    // The integer arrives in the pointer argument itself, so it is read through SQLLEN.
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
    // Integer attributes arrive as the bits of the pointer argument.
    const SQLULEN v = SQLULEN(reinterpret_cast<SQLLEN>(value));
    try {
        switch (attribute) {
        case SQL_ATTR_AUTOCOMMIT:
            // Turning autocommit on commits any transaction already open, so work done while it
            // was off is kept.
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
            const SQLRETURN rc = SetCursorType(dbc, v, dbc->CursorType);
            // As SQLSetConnectOption always did: statements already made take it too.
            for (OdbcStatement* st : dbc->Statements)
                st->CursorType = dbc->CursorType;
            return rc;
        }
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
        // A database error from that commit is reported on the connection.
        return DriverStatement::Failed(dbc, e);
    }
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// Numeric attributes are written as 32-bit unsigned values with length 4, and unknown attributes
// answer 0 with SQL_SUCCESS. The current catalog is the open database's path as text, empty when
// closed.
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
    case SQL_ATTR_TXN_ISOLATION:
        // Isolation always reads as serializable, because SQLSetConnectAttr stores no isolation
        // level.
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
        // A connection counts as dead whenever no database is open.
        v = dbc->Db ? SQL_CD_FALSE : SQL_CD_TRUE;
        break;
    case SQL_ATTR_CURRENT_CATALOG:
        return OutText(dbc, dbc->Db ? dbc->Db->Path() : QString(), text, nullptr, length);
    default:
        break;
    }
    if (value)
        *static_cast<SQLUINTEGER*>(value) = SQLUINTEGER(v);
    if (length)
        *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER bufferLength, SQLINTEGER* length) try {
    // The same buffer is given as both value and narrow text target: OutText writes text
    // attributes into it, and numbers go through value.
    return Calls::GetConnectAttr(handle, attribute, value, Narrow(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER) try {
    // Setting statement attributes goes through Cursor, so it proceeds while the statement's own
    // rows are read on.
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    const SQLULEN v = SQLULEN(reinterpret_cast<SQLLEN>(value));
    switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
        // The cursor type cannot change while a result is open, giving 24000.
        if (st->Result)
            return st->Post("24000", "Invalid cursor state: a result is open");
        return SetCursorType(st, v, st->CursorType);
    case SQL_ATTR_CURSOR_SCROLLABLE:
        // Asking for a scrollable cursor turns forward-only into static; asking for non-scrollable
        // leaves the type as it is.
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
        // Sizes below 1 become 1, so a value of 0 still fetches one row.
        st->RowArraySize = qMax<SQLULEN>(v, 1);
        return SQL_SUCCESS;
    case SQL_ROWSET_SIZE:
        st->RowsetSize = qMax<SQLULEN>(v, 1);
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE:
        st->BindType = v;
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
        // Pointer attributes keep the client's pointer itself; the buffers it points to are
        // written on later calls.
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
    // Each value is written as an SQLULEN with length set to its size, pointers by their address
    // bits; attributes not listed read as 0.
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    SQLULEN v = 0;
    switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
        v = st->CursorType;
        break;
    case SQL_ATTR_CURSOR_SCROLLABLE:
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
        // The row number is the rowset's start when the last fetch returned rows, else 0.
        v = st->RowsetRows > 0 ? SQLULEN(st->RowsetStart) : 0;
        break;
    case SQL_ATTR_PARAMSET_SIZE:
        v = st->ParamsetSize;
        break;
    case SQL_ATTR_PARAM_BIND_TYPE:
        v = st->ParamBindType;
        break;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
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
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
        // Descriptor handles are not available and give HYC00.
        return st->Post("HYC00", "Descriptors are not supported");
    default:
        break;
    }
    if (value)
        *static_cast<SQLULEN*>(value) = v;
    if (length)
        *length = sizeof(SQLULEN);
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// ---- connecting ----

SQLRETURN Calls::Connect(SQLHDBC handle, const QString& dsn) {
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    // SQLConnect opens with the DSN alone; user name and password are ignored, and DBQ and
    // DefaultDir come from the data source.
    return Open(dbc, {{"DSN", dsn}});
}

EXPORT SQLRETURN SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR*,
                            SQLSMALLINT, SQLCHAR*, SQLSMALLINT) try {
    return Calls::Connect(handle, InText(dsn, dsnLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::DriverConnect(SQLHDBC handle, const QString& in, TextOut out,
                               SQLSMALLINT* outWritten) {
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    // The whole connect string is parsed, so a DBQ or DefaultDir given there works even without a
    // data source.
    const SQLRETURN rc = Open(dbc, ParseAttributes(in));
    if (!SQL_SUCCEEDED(rc))
        return rc;
    // The completed string is the input unchanged. If copying it out gives anything other than
    // plain success, such as a truncation warning, that result replaces the open's result.
    const SQLRETURN copied = OutText(dbc, in, out, outWritten);
    return copied == SQL_SUCCESS ? rc : copied;
}

EXPORT SQLRETURN SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength,
                                  SQLCHAR* out, SQLSMALLINT outLength, SQLSMALLINT* outWritten,
                                  SQLUSMALLINT) try {
    // The window handle and completion flag are ignored; no prompt is ever shown.
    return Calls::DriverConnect(handle, InText(in, inLength), Narrow(out, outLength), outWritten);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLDisconnect(SQLHDBC handle) try {
    // Disconnecting stops any reading on for the connection instead of waiting for it.
    auto dbc = Dbc(handle, ReadOn::Stop);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    // The set is copied first, because freeing each statement erases it from dbc->Statements
    // during the loop.
    for (OdbcStatement* st : std::set<OdbcStatement*>(dbc->Statements))
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    try {
        // An open transaction is rolled back. A failing rollback is ignored, so the database is
        // still closed.
        if (dbc->Db && dbc->Db->InTransaction())
            dbc->Db->Rollback();
    } catch (const EDatabaseError&) {
    }
    // Once Db is reset, SQLFreeHandle accepts the connection.
    dbc->Db.reset();
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) try {
    // A commit or rollback on an environment handle answers success without doing anything.
    if (type != SQL_HANDLE_DBC)
        return SQL_SUCCESS;
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    try {
        if (dbc->Db && dbc->Db->InTransaction()) {
            // Any completion other than SQL_COMMIT rolls back.
            if (completion == SQL_COMMIT)
                dbc->Db->Commit();
            else
                dbc->Db->Rollback();
        }
    } catch (const EDatabaseError& e) {
        return DriverStatement::Failed(dbc, e);
    }
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// ---- statements ----

SQLRETURN Calls::Prepare(SQLHSTMT handle, const QString& text) {
    auto st = Closing(handle);
    // Preparing goes through Closing, which stops the statement's own reader before its old result
    // is replaced.
    return st ? DriverStatement::Prepare(st, text) : SQL_INVALID_HANDLE;
}

EXPORT SQLRETURN SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) try {
    return Calls::Prepare(handle, InText(text, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLExecute(SQLHSTMT handle) try {
    auto st = Closing(handle);
    // Executing also stops the statement's own reader, since its result is about to be replaced.
    return st ? DriverStatement::Execute(st) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::ExecDirect(SQLHSTMT handle, const QString& text) {
    auto st = Closing(handle);
    return st ? DriverStatement::ExecDirect(st, text) : SQL_INVALID_HANDLE;
}

EXPORT SQLRETURN SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) try {
    return Calls::ExecDirect(handle, InText(text, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) try {
    auto st = Stmt(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    if (count)
        *count = st->Prepared ? SQLSMALLINT(st->Prepared->ParamCount()) : 0;
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT, SQLSMALLINT* type, SQLULEN* size,
                                  SQLSMALLINT* digits, SQLSMALLINT* nullable) try {
    // Every parameter, whatever its number, is described as a nullable VARCHAR of 255.
    if (!Stmt(handle))
        return SQL_INVALID_HANDLE;
    if (type)
        *type = SQL_VARCHAR;
    if (size)
        *size = 255;
    if (digits)
        *digits = 0;
    if (nullable)
        *nullable = SQL_NULLABLE;
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT ioType,
                                  SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN, SQLSMALLINT,
                                  SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) try {
    auto st = Stmt(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // Parameters are numbered from 1.
    if (number < 1)
        return st->Post("07009", "Invalid descriptor index");
    // Only input parameters are accepted; output and input-output parameters give HYC00.
    if (ioType != SQL_PARAM_INPUT)
        return st->Post("HYC00", "Only input parameters are supported");
    // Binding again replaces the earlier binding of that number; the column size and decimal
    // digits are not kept.
    st->Parameters[number] = ParameterBinding{cType, sqlType, value, bufferLength, indicator};
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLParamData(SQLHSTMT handle, SQLPOINTER* token) try {
    auto st = Stmt(handle);
    return st ? DriverStatement::ParamData(st, token) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLPutData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) try {
    auto st = Stmt(handle);
    return st ? DriverStatement::PutData(st, data, length) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLRowCount(SQLHSTMT handle, SQLLEN* count) try {
    auto st = Stmt(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // RowCount is whatever the statement's last execution recorded.
    if (count)
        *count = st->RowCount;
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLMoreResults(SQLHSTMT handle) try {
    // A statement has one result at most, so there is never a next one.
    return Stmt(handle) ? SQL_NO_DATA : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::SetCursorName(SQLHSTMT handle, const QString& name) {
    auto st = Stmt(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    st->CursorName = name;
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLSetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT length) try {
    return Calls::SetCursorName(handle, InText(name, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::GetCursorName(SQLHSTMT handle, TextOut name, SQLSMALLINT* length) {
    auto st = Stmt(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // Without a set name, a name is made from "SQL_CUR" and the statement's address in
    // hexadecimal, distinct among live statements.
    const QString cursor =
        st->CursorName.isEmpty()
            ? "SQL_CUR" + QString::number(quintptr(static_cast<OdbcStatement*>(st)), 16)
            : st->CursorName;
    return OutText(st, cursor, name, length);
}

EXPORT SQLRETURN SQLGetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* length) try {
    return Calls::GetCursorName(handle, Narrow(name, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// ---- results ----

EXPORT SQLRETURN SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) try {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    const QList<OdbcColumn>* columns = DriverStatement::Columns(st);
    // A null column list counts as no columns.
    if (count)
        *count = columns ? SQLSMALLINT(columns->size()) : 0;
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::DescribeCol(SQLHSTMT handle, SQLUSMALLINT column, TextOut name,
                             SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size,
                             SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    const QList<OdbcColumn>* columns = DriverStatement::Columns(st);
    // Columns are numbered from 1; column 0, the bookmark, is not described here.
    if (!columns || column < 1 || column > columns->size())
        return st->Post("07009", "Invalid descriptor index");
    const OdbcColumn& c = (*columns)[column - 1];
    if (type)
        *type = c.SqlType;
    if (size)
        *size = c.Size;
    if (digits)
        *digits = c.Scale;
    if (nullable)
        *nullable = c.Nullable ? SQL_NULLABLE : SQL_NO_NULLS;
    return OutText(st, c.Name, name, nameLength);
}

EXPORT SQLRETURN SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name,
                                SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                SQLSMALLINT* nullable) try {
    return Calls::DescribeCol(handle, column, Narrow(name, bufferLength), nameLength, type, size,
                              digits, nullable);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::ColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                              TextOut text, SQLSMALLINT* textLength, SQLLEN* number) {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    const QList<OdbcColumn>* columns = DriverStatement::Columns(st);
    const int count = columns ? int(columns->size()) : 0;
    // The count is answered before any column check, so the column number is ignored for it.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
        if (number)
            *number = count;
        return SQL_SUCCESS;
    }
    OdbcColumn c;
    // Column 0 with bookmarks on describes the bookmark: binary for variable bookmarks, else a
    // 4-byte integer, neither nullable nor updatable.
    if (column == 0 && st->UseBookmarks != SQL_UB_OFF) {
        c.Name = "Bookmark";
        c.SqlType = st->UseBookmarks == SQL_UB_VARIABLE ? SQL_BINARY : SQL_INTEGER;
        c.Size = c.Octets = 4;
        c.Nullable = c.Updatable = false;
    } else if (column >= 1 && column <= count) {
        c = (*columns)[column - 1];
    } else {
        return st->Post("07009", "Invalid descriptor index");
    }
    // Only the ODBC 3 date types report SQL_DATETIME for SQL_DESC_TYPE; every other type reports
    // its concise type.
    const bool dateType =
        c.SqlType == SQL_TYPE_DATE || c.SqlType == SQL_TYPE_TIME || c.SqlType == SQL_TYPE_TIMESTAMP;
    SQLLEN n = 0;
    switch (field) {
    case SQL_DESC_NAME:
    case SQL_COLUMN_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
        // The base column name falls back to the column's name when no base name is known. Name
        // and label are the same text.
        return OutText(
            st, field == SQL_DESC_BASE_COLUMN_NAME && !c.BaseName.isEmpty() ? c.BaseName : c.Name,
            text, textLength);
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
        return OutText(st, c.Table, text, textLength);
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
    case SQL_DESC_TYPE_NAME:
        // Schema, catalog, literal affixes and type names are given as empty strings.
        return OutText(st, QString(), text, textLength);
    case SQL_DESC_CONCISE_TYPE:
        n = c.SqlType;
        break;
    case SQL_DESC_TYPE:
        n = dateType ? SQL_DATETIME : c.SqlType;
        break;
    case SQL_COLUMN_LENGTH:
    case SQL_DESC_OCTET_LENGTH:
        n = c.Octets;
        break;
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_PRECISION:
    case SQL_DESC_PRECISION:
    case SQL_DESC_DISPLAY_SIZE:
        n = SQLLEN(c.Size);
        break;
    case SQL_COLUMN_SCALE:
    case SQL_DESC_SCALE:
        n = c.Scale;
        break;
    case SQL_COLUMN_NULLABLE:
    case SQL_DESC_NULLABLE:
        n = c.Nullable ? SQL_NULLABLE : SQL_NO_NULLS;
        break;
    case SQL_DESC_UNSIGNED:
        // Only the signed numeric types answer SQL_FALSE; text, date, bit and binary columns count
        // as unsigned.
        n = (c.SqlType == SQL_SMALLINT || c.SqlType == SQL_INTEGER || c.SqlType == SQL_BIGINT ||
             c.SqlType == SQL_DOUBLE)
                ? SQL_FALSE
                : SQL_TRUE;
        break;
    case SQL_DESC_UPDATABLE:
        n = c.Updatable ? SQL_ATTR_WRITE : SQL_ATTR_READONLY;
        break;
    case SQL_DESC_AUTO_UNIQUE_VALUE:
        n = c.AutoIncrement ? SQL_TRUE : SQL_FALSE;
        break;
    case SQL_DESC_CASE_SENSITIVE:
    case SQL_DESC_FIXED_PREC_SCALE:
        n = SQL_FALSE;
        break;
    case SQL_DESC_SEARCHABLE:
        // Long binary columns cannot be searched; every other type is fully searchable.
        n = c.SqlType == SQL_LONGVARBINARY ? SQL_PRED_NONE : SQL_SEARCHABLE;
        break;
    case SQL_DESC_NUM_PREC_RADIX:
        // Integer types count in radix 10, doubles in radix 2, and the rest 0.
        n = (c.SqlType == SQL_SMALLINT || c.SqlType == SQL_INTEGER || c.SqlType == SQL_BIGINT) ? 10
            : c.SqlType == SQL_DOUBLE                                                          ? 2
                                                                                               : 0;
        break;
    case SQL_DESC_UNNAMED:
        n = c.Name.isEmpty() ? SQL_UNNAMED : SQL_NAMED;
        break;
    default:
        // Fields not listed give HY091.
        return st->Post("HY091", "Invalid descriptor field identifier");
    }
    if (number)
        *number = n;
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                 SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* textLength,
                                 SQLLEN* number) try {
    return Calls::ColAttribute(handle, column, field, Narrow(text, bufferLength), textLength,
                               number);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType,
                            SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator) try {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // Column 0 is the bookmark and can be bound only with bookmarks on.
    if (column == 0 && st->UseBookmarks == SQL_UB_OFF)
        return st->Post("07009", "Invalid descriptor index: bookmarks are off");
    // Binding with neither target nor indicator unbinds the column; any other call replaces the
    // column's binding.
    if (!target && !indicator)
        st->Bindings.erase(column);
    else
        st->Bindings[column] = ColumnBinding{cType, target, bufferLength, indicator};
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLFetch(SQLHSTMT handle) try {
    auto st = Cursor(handle);
    // A plain fetch gets the next rowset of RowArraySize rows and reports through the statement's
    // fetched-count and status pointers.
    return st ? DriverStatement::Fetch(st, SQL_FETCH_NEXT, 0, st->RowArraySize, st->RowsFetched,
                                       st->RowStatus)
              : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) try {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    if (orientation == SQL_FETCH_BOOKMARK) {
        if (!st->FetchBookmark)
            return st->Post("HY111", "Invalid bookmark value");
        // A bookmark fetch reads the 4-byte bookmark the client points to and adds it to the
        // offset, so bookmark 7 with offset -2 aims at 5.
        offset += SQLLEN(*static_cast<const SQLUINTEGER*>(st->FetchBookmark));
    }
    return DriverStatement::Fetch(st, orientation, offset, st->RowArraySize, st->RowsFetched,
                                  st->RowStatus);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLExtendedFetch(SQLHSTMT handle, SQLUSMALLINT orientation, SQLLEN offset,
                                  SQLULEN* rowsFetched, SQLUSMALLINT* rowStatus) try {
    auto st = Cursor(handle);
    // SQLExtendedFetch uses the ODBC 2 rowset size and takes its count and status pointers as
    // arguments rather than from statement attributes.
    return st ? DriverStatement::Fetch(st, SQLSMALLINT(orientation), offset, st->RowsetSize,
                                       rowsFetched, rowStatus)
              : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType,
                            SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator) try {
    auto st = Cursor(handle);
    // Reading data goes through Cursor, so it proceeds alongside the statement's own reader.
    return st ? DriverStatement::GetData(st, column, cType, target, bufferLength, indicator)
              : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// ---- catalog ----

SQLRETURN Calls::Tables(SQLHSTMT handle, const QString& table, const QString& types) {
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // Only the table and types patterns are used; the catalog and schema arguments are ignored.
    // The lambda runs inside RunCatalog, so its reference captures stay valid.
    return RunCatalog(st, [&] { return Catalog::Tables(*st->Dbc->Db, table, types); });
}

EXPORT SQLRETURN SQLTables(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                           SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types,
                           SQLSMALLINT typesLength) try {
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

EXPORT SQLRETURN SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT type) try {
    auto st = Closing(handle);
    // Type information is built from the requested type alone, without the database.
    return st ? RunCatalog(st, [&] { return Catalog::TypeInfo(type); }) : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLProcedures(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                               SQLCHAR*, SQLSMALLINT) try {
    auto st = Closing(handle);
    // Procedures and their columns give result sets built without the database or any of the
    // arguments.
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

// ---- information ----

SQLRETURN Calls::GetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, TextOut text,
                         SQLSMALLINT* length) {
    // Text information comes from texts and numbers from numbers, and a type in neither gives
    // HY096. Texts are looked up first, so a type in both tables answers as text.
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    // The table is built on each call, because some answers depend on the connection: data source,
    // database path and read-only flag.
    const QMap<int, QString> texts = {
        {SQL_DRIVER_NAME, "libzz_odbcdriver.so"},
        {SQL_DRIVER_VER, "01.00.0000"},
        {SQL_DRIVER_ODBC_VER, "03.00"},
        {SQL_DBMS_NAME, "SQLite"},
        {SQL_DBMS_VER, "03.40.0000"},
        {SQL_DATA_SOURCE_NAME, dbc->DataSource},
        {SQL_DATABASE_NAME, dbc->Db ? dbc->Db->Path() : QString()},
        {SQL_SERVER_NAME, QString()},
        {SQL_USER_NAME, QString()},
        {SQL_IDENTIFIER_QUOTE_CHAR, "\""},
        {SQL_SEARCH_PATTERN_ESCAPE, "\\"},
        {SQL_CATALOG_NAME_SEPARATOR, "."},
        {SQL_CATALOG_TERM, QString()},
        {SQL_SCHEMA_TERM, QString()},
        {SQL_TABLE_TERM, "table"},
        {SQL_PROCEDURE_TERM, QString()},
        {SQL_ACCESSIBLE_TABLES, "Y"},
        {SQL_ACCESSIBLE_PROCEDURES, "N"},
        {SQL_DATA_SOURCE_READ_ONLY, dbc->ReadOnly ? "Y" : "N"},
        {SQL_MULT_RESULT_SETS, "N"},
        {SQL_PROCEDURES, "N"},
        {SQL_ROW_UPDATES, "N"},
        {SQL_NEED_LONG_DATA_LEN, "N"},
        {SQL_LIKE_ESCAPE_CLAUSE, "N"},
        {SQL_COLUMN_ALIAS, "Y"},
        {SQL_CATALOG_NAME, "N"},
        {SQL_KEYWORDS, QString()},
        {SQL_SPECIAL_CHARACTERS, QString()},
    };
    if (texts.contains(type))
        return OutText(dbc, texts.value(type), text, length);
    // Static cursors support next, absolute, relative and bookmark fetches; forward-only cursors
    // only next.
    const SQLUINTEGER scroll =
        SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE | SQL_CA1_BOOKMARK;
    const QMap<int, SQLUINTEGER> numbers = {
        {SQL_FETCH_DIRECTION, SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST |
                                  SQL_FD_FETCH_PRIOR | SQL_FD_FETCH_ABSOLUTE |
                                  SQL_FD_FETCH_RELATIVE | SQL_FD_FETCH_BOOKMARK},
        {SQL_STATIC_CURSOR_ATTRIBUTES1, scroll},
        {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, SQL_CA1_NEXT},
        {SQL_KEYSET_CURSOR_ATTRIBUTES1, 0},
        {SQL_DYNAMIC_CURSOR_ATTRIBUTES1, 0},
        {SQL_STATIC_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY},
        {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY},
        {SQL_KEYSET_CURSOR_ATTRIBUTES2, 0},
        {SQL_DYNAMIC_CURSOR_ATTRIBUTES2, 0},
        {SQL_SCROLL_OPTIONS, SQL_SO_FORWARD_ONLY | SQL_SO_STATIC},
        {SQL_SCROLL_CONCURRENCY, SQL_SCCO_READ_ONLY},
        {SQL_BOOKMARK_PERSISTENCE, SQL_BP_SCROLL | SQL_BP_CLOSE},
        {SQL_GETDATA_EXTENSIONS,
         SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK | SQL_GD_BOUND},
        {SQL_TXN_CAPABLE, SQL_TC_ALL},
        {SQL_DEFAULT_TXN_ISOLATION, SQL_TXN_SERIALIZABLE},
        {SQL_TXN_ISOLATION_OPTION, SQL_TXN_SERIALIZABLE},
        {SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_PRESERVE},
        {SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_PRESERVE},
        {SQL_ODBC_API_CONFORMANCE, SQL_OAC_LEVEL1},
        {SQL_ODBC_INTERFACE_CONFORMANCE, SQL_OIC_CORE},
        {SQL_SQL_CONFORMANCE, SQL_SC_SQL92_ENTRY},
        {SQL_ODBC_SQL_CONFORMANCE, SQL_OSC_MINIMUM},
        {SQL_CONCAT_NULL_BEHAVIOR, SQL_CB_NULL},
        {SQL_NULL_COLLATION, SQL_NC_LOW},
        {SQL_IDENTIFIER_CASE, SQL_IC_MIXED},
        {SQL_QUOTED_IDENTIFIER_CASE, SQL_IC_MIXED},
        {SQL_MAX_CONCURRENT_ACTIVITIES, 0},
        {SQL_MAX_DRIVER_CONNECTIONS, 0},
        {SQL_MAX_COLUMN_NAME_LEN, 128},
        {SQL_MAX_TABLE_NAME_LEN, 128},
        {SQL_MAX_CURSOR_NAME_LEN, 128},
        {SQL_MAX_SCHEMA_NAME_LEN, 0},
        {SQL_MAX_CATALOG_NAME_LEN, 0},
        {SQL_ASYNC_MODE, SQL_AM_NONE},
        {SQL_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_NO_BATCH},
        {SQL_PARAM_ARRAY_SELECTS, SQL_PAS_NO_SELECT},
        {SQL_POS_OPERATIONS, 0},
        {SQL_STATIC_SENSITIVITY, 0},
        {SQL_LOCK_TYPES, 0},
        {SQL_FILE_USAGE, SQL_FILE_TABLE},
        {SQL_GROUP_BY, SQL_GB_NO_RELATION},
        {SQL_OJ_CAPABILITIES, SQL_OJ_LEFT | SQL_OJ_NOT_ORDERED | SQL_OJ_INNER},
        {SQL_CORRELATION_NAME, SQL_CN_ANY},
        {SQL_NON_NULLABLE_COLUMNS, SQL_NNC_NON_NULL},
        {SQL_TXN_ISOLATION_OPTION, SQL_TXN_SERIALIZABLE},
    };
    if (!numbers.contains(type))
        return dbc->Post("HY096", QString("Information type out of range: %1").arg(type));
    // Sixteen-bit answers by the ODBC reference; the rest are 32-bit.
    static const QList<int> shortAnswers = {SQL_TXN_CAPABLE,
                                            SQL_CURSOR_COMMIT_BEHAVIOR,
                                            SQL_CURSOR_ROLLBACK_BEHAVIOR,
                                            SQL_ODBC_API_CONFORMANCE,
                                            SQL_ODBC_SQL_CONFORMANCE,
                                            SQL_CONCAT_NULL_BEHAVIOR,
                                            SQL_NULL_COLLATION,
                                            SQL_IDENTIFIER_CASE,
                                            SQL_QUOTED_IDENTIFIER_CASE,
                                            SQL_MAX_CONCURRENT_ACTIVITIES,
                                            SQL_MAX_DRIVER_CONNECTIONS,
                                            SQL_MAX_COLUMN_NAME_LEN,
                                            SQL_MAX_TABLE_NAME_LEN,
                                            SQL_MAX_CURSOR_NAME_LEN,
                                            SQL_MAX_SCHEMA_NAME_LEN,
                                            SQL_MAX_CATALOG_NAME_LEN,
                                            SQL_FILE_USAGE,
                                            SQL_GROUP_BY,
                                            SQL_CORRELATION_NAME,
                                            SQL_NON_NULLABLE_COLUMNS};
    const SQLUINTEGER n = numbers.value(type);
    // Sixteen-bit answers are written as SQLUSMALLINT with length 2, and the others as SQLUINTEGER
    // with length 4.
    if (shortAnswers.contains(type)) {
        if (value)
            *static_cast<SQLUSMALLINT*>(value) = SQLUSMALLINT(n);
        if (length)
            *length = sizeof(SQLUSMALLINT);
    } else {
        if (value)
            *static_cast<SQLUINTEGER*>(value) = n;
        if (length)
            *length = sizeof(SQLUINTEGER);
    }
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                            SQLSMALLINT bufferLength, SQLSMALLINT* length) try {
    // As with connection attributes, one buffer serves both numeric and text answers.
    return Calls::GetInfo(handle, type, value, Narrow(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function,
                                 SQLUSMALLINT* supported) try {
    // The call needs a valid connection handle.
    if (!Dbc(handle))
        return SQL_INVALID_HANDLE;
    static const QList<int> functions = {
        SQL_API_SQLALLOCHANDLE,   SQL_API_SQLFREEHANDLE,     SQL_API_SQLFREESTMT,
        SQL_API_SQLCLOSECURSOR,   SQL_API_SQLCANCEL,         SQL_API_SQLSETENVATTR,
        SQL_API_SQLGETENVATTR,    SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR,
        SQL_API_SQLSETSTMTATTR,   SQL_API_SQLGETSTMTATTR,    SQL_API_SQLCONNECT,
        SQL_API_SQLDRIVERCONNECT, SQL_API_SQLDISCONNECT,     SQL_API_SQLENDTRAN,
        SQL_API_SQLPREPARE,       SQL_API_SQLEXECUTE,        SQL_API_SQLEXECDIRECT,
        SQL_API_SQLNUMPARAMS,     SQL_API_SQLDESCRIBEPARAM,  SQL_API_SQLBINDPARAMETER,
        SQL_API_SQLPARAMDATA,     SQL_API_SQLPUTDATA,        SQL_API_SQLROWCOUNT,
        SQL_API_SQLMORERESULTS,   SQL_API_SQLSETCURSORNAME,  SQL_API_SQLGETCURSORNAME,
        SQL_API_SQLNUMRESULTCOLS, SQL_API_SQLDESCRIBECOL,    SQL_API_SQLCOLATTRIBUTE,
        SQL_API_SQLBINDCOL,       SQL_API_SQLFETCH,          SQL_API_SQLFETCHSCROLL,
        SQL_API_SQLEXTENDEDFETCH, SQL_API_SQLGETDATA,        SQL_API_SQLTABLES,
        SQL_API_SQLCOLUMNS,       SQL_API_SQLSTATISTICS,     SQL_API_SQLPRIMARYKEYS,
        SQL_API_SQLGETTYPEINFO,   SQL_API_SQLPROCEDURES,     SQL_API_SQLPROCEDURECOLUMNS,
        SQL_API_SQLGETINFO,       SQL_API_SQLGETFUNCTIONS,   SQL_API_SQLGETDIAGREC,
        SQL_API_SQLGETDIAGFIELD};
    if (!supported)
        return SQL_SUCCESS;
    // In the ODBC 3 bitmap, function f sets bit f % 16 of word f / 16, so function 13 sets bit 13
    // of word 0 and function 1005 bit 13 of word 62.
    if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
        memset(supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
        for (int f : functions)
            supported[f >> 4] |= SQLUSMALLINT(1 << (f & 0xF));
    } else if (function == SQL_API_ALL_FUNCTIONS) {
        // The ODBC 2 array has one entry per function below 100, so function numbers from 100 up
        // are left out.
        memset(supported, 0, sizeof(SQLUSMALLINT) * 100);
        for (int f : functions)
            if (f < 100)
                supported[f] = SQL_TRUE;
    } else {
        *supported = functions.contains(function) ? SQL_TRUE : SQL_FALSE;
    }
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// ---- diagnostics ----

SQLRETURN Calls::GetDiagRec(SQLHANDLE handle, SQLSMALLINT record, TextOut state, SQLINTEGER* native,
                            TextOut message, SQLSMALLINT* length) {
    // The handle's type is not checked here; any non-null handle's Diags are read.
    auto* h = static_cast<OdbcHandle*>(handle);
    if (!h)
        return SQL_INVALID_HANDLE;
    // Share lets diagnostics be read while the statement's own rows are still being read on.
    const auto held = Hold(h, ReadOn::Share);
    // Records are numbered from 1; a number past the last gives SQL_NO_DATA.
    if (record < 1 || record > h->Diags.size())
        return SQL_NO_DATA;
    const DiagRecord& d = h->Diags[record - 1];
    // The same whole goes to both CopyText calls; what the message copy leaves in it is what
    // length reports.
    SQLLEN whole = 0;
    CopyText(QString::fromLatin1(d.State), state, whole);
    if (native)
        *native = d.Native;
    const bool cut = CopyText(d.Message, message, whole);
    if (length)
        *length = SQLSMALLINT(whole);
    // Only the message's truncation sets the return code.
    return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

EXPORT SQLRETURN SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                               SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT bufferLength,
                               SQLSMALLINT* length) try {
    // The state buffer is given SQL_SQLSTATE_SIZE + 1 bytes: five characters and the terminator.
    return Calls::GetDiagRec(handle, record, Narrow(state, SQL_SQLSTATE_SIZE + 1), native,
                             Narrow(message, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::GetDiagField(SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                              SQLPOINTER value, TextOut text, SQLSMALLINT* length) {
    auto* h = static_cast<OdbcHandle*>(handle);
    if (!h)
        return SQL_INVALID_HANDLE;
    const auto held = Hold(h, ReadOn::Share);
    // SQL_DIAG_NUMBER is a header field, so the record number is ignored.
    if (field == SQL_DIAG_NUMBER) {
        if (value)
            *static_cast<SQLINTEGER*>(value) = SQLINTEGER(h->Diags.size());
        return SQL_SUCCESS;
    }
    if (record < 1 || record > h->Diags.size())
        return SQL_NO_DATA;
    const DiagRecord& d = h->Diags[record - 1];
    QString out;
    switch (field) {
    case SQL_DIAG_SQLSTATE:
        out = QString::fromLatin1(d.State);
        break;
    case SQL_DIAG_MESSAGE_TEXT:
        out = d.Message;
        break;
    case SQL_DIAG_NATIVE:
        if (value)
            *static_cast<SQLINTEGER*>(value) = d.Native;
        return SQL_SUCCESS;
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
        // States beginning "IM" come from ODBC; all others are reported as ISO 9075 states.
        out = d.State.startsWith("IM") ? "ODBC 3.0" : "ISO 9075";
        break;
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
        // Connection and server names are given as empty text.
        break;
    default:
        // Unknown fields give SQL_NO_DATA rather than an error.
        return SQL_NO_DATA;
    }
    // Reading a record adds none: a cut text is told by the return code alone.
    SQLLEN whole = 0;
    const bool cut = CopyText(out, text, whole);
    if (length)
        *length = SQLSMALLINT(whole);
    return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

EXPORT SQLRETURN SQLGetDiagField(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT bufferLength,
                                 SQLSMALLINT* length) try {
    // One buffer serves both the numeric fields through value and the text fields through the
    // narrow TextOut.
    return Calls::GetDiagField(handle, record, field, value, Narrow(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}
