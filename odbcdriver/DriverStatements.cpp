// The entry points that prepare and run a statement, take its parameters and name its cursor.
#include "EntryPoint.h"
#include "Statement.h"

using namespace EntryPoint;

// ---- statements ----

SQLRETURN Calls::Prepare(SQLHSTMT handle, const QString& text) {
    // Prepare, Execute, ExecDirect and MoreResults take the statement through Closing, while calls
    // that only read or set its state go through Cursor or Stmt.
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // Reading a long text takes time: the time-out and SQLCancel hold for it too.
    const Running running(st);
    return DriverStatement::Prepare(st, text);
}

EXPORT SQLRETURN SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) try {
    // InText turns the narrow text and its length into a QString. SQLPrepareW reaches the same
    // Calls::Prepare through InTextW.
    return Calls::Prepare(handle, InText(text, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLExecute(SQLHSTMT handle) try {
    auto st = Closing(handle);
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
    auto st = Cursor(handle);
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
    // The parameter number is not read: every parameter is described the same way, as a nullable
    // VARCHAR of 255 with 0 digits.
    if (!Cursor(handle))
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
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // Parameters count from 1 and only input parameters are taken; the column size and the decimal
    // digits are not kept.
    if (number < 1)
        return st->Post("07009", "Invalid descriptor index");
    if (ioType != SQL_PARAM_INPUT)
        return st->Post("HYC00", "Only input parameters are supported");
    // Binding a number again replaces its earlier binding. The value and indicator pointers are
    // stored, not what they point at.
    st->Parameters[number] = ParameterBinding{cType, sqlType, value, bufferLength, indicator};
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLParamData(SQLHSTMT handle, SQLPOINTER* token) try {
    // Both steps of the data-at-execution exchange go through Stmt rather than Cursor and leave
    // the work to DriverStatement.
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
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // A null output pointer is skipped and the call still succeeds.
    if (count)
        *count = DriverStatement::RowCount(st);
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// A statement has one result: moving past it discards its rows, so a result still read on
// lets SQLite's read lock go, as the driver manager takes the cursor for closed.
EXPORT SQLRETURN SQLMoreResults(SQLHSTMT handle) try {
    auto st = Closing(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    DriverStatement::CloseCursor(st);
    // The answer is SQL_NO_DATA whether or not a cursor was open, because a statement never has a
    // second result.
    return SQL_NO_DATA;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::SetCursorName(SQLHSTMT handle, const QString& name) {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // The name is stored as given. Setting an empty name makes GetCursorName fall back to the
    // generated name.
    st->CursorName = name;
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLSetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT length) try {
    return Calls::SetCursorName(handle, InText(name, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

SQLRETURN Calls::GetCursorName(SQLHSTMT handle, TextOut name, SQLSMALLINT* length) {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // Without a set name, the name is built from the statement's address in hex: a statement at
    // 0x7f3a10 is named SQL_CUR7f3a10, and that name stays the same while the statement lives.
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
