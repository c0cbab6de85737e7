// The wide (UTF-16) entry points. Without them the driver manager maps a client's wide calls
// onto the narrow ones and gets Japanese names, messages and their lengths wrong. Buffer
// sizes and lengths count characters or bytes as each call defines.
#include "Calls.h"

// C linkage keeps the exported names unmangled, and default visibility exports them from the
// shared library even when other symbols are hidden.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT SQLRETURN SQLConnectW(SQLHDBC handle, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR*,
                             SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) try {
    // Only the data source name is read; the user name, the password and their lengths are
    // ignored.
    return Calls::Connect(handle, InTextW(dsn, dsnLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLDriverConnectW(SQLHDBC handle, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength,
                                   SQLWCHAR* out, SQLSMALLINT outLength, SQLSMALLINT* outWritten,
                                   SQLUSMALLINT) try {
    // The window handle and the completion flag are ignored, and the length of the output buffer
    // counts characters.
    return Calls::DriverConnect(handle, InTextW(in, inLength), WideCharacters(out, outLength),
                                outWritten);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER bufferLength, SQLINTEGER* length) try {
    // Attribute buffers count bytes, so bufferLength goes to WideBytes; the same value pointer
    // also serves numeric attributes.
    return Calls::GetConnectAttr(handle, attribute, value, WideBytes(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                             SQLSMALLINT bufferLength, SQLSMALLINT* length) try {
    // SQLGetInfoW counts its buffer in bytes: a bufferLength of 20 gives room for ten UTF-16
    // units, terminator included.
    return Calls::GetInfo(handle, type, value, WideBytes(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) try {
    // Statement text arrives with its length in characters, as ODBC defines for wide text, and
    // InTextW turns it into a QString for the shared Calls path.
    return Calls::Prepare(handle, InTextW(text, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) try {
    return Calls::ExecDirect(handle, InTextW(text, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLSetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT length) try {
    return Calls::SetCursorName(handle, InTextW(name, length));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT bufferLength,
                                   SQLSMALLINT* length) try {
    // The cursor name buffer counts characters, unlike the attribute and information calls.
    return Calls::GetCursorName(handle, WideCharacters(name, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT column, SQLWCHAR* name,
                                 SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                 SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) try {
    // Column names come back through a buffer counted in characters, and the numeric outputs are
    // passed on unchanged.
    return Calls::DescribeCol(handle, column, WideCharacters(name, bufferLength), nameLength, type,
                              size, digits, nullable);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                  SQLPOINTER text, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* textLength, SQLLEN* number) try {
    // SQLColAttributeW counts its text buffer in bytes: a bufferLength of 40 here means 20 UTF-16
    // units, where SQLDescribeColW would read 40 as 40 characters.
    return Calls::ColAttribute(handle, column, field, WideBytes(text, bufferLength), textLength,
                               number);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLTablesW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                            SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types,
                            SQLSMALLINT typesLength) try {
    // The catalog and schema arguments are ignored; only the table pattern and the table types
    // reach Calls::Tables.
    return Calls::Tables(handle, InTextW(table, tableLength), InTextW(types, typesLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLColumnsW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                             SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                             SQLSMALLINT columnLength) try {
    // Only the table and column patterns are passed on.
    return Calls::Columns(handle, InTextW(table, tableLength), InTextW(column, columnLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLStatisticsW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                SQLWCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT,
                                SQLUSMALLINT) try {
    // Only the table name is read; the uniqueness and accuracy flags are ignored.
    return Calls::Statistics(handle, InTextW(table, tableLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLPrimaryKeysW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                 SQLWCHAR* table, SQLSMALLINT tableLength) try {
    // Only the table name is passed on.
    return Calls::PrimaryKeys(handle, InTextW(table, tableLength));
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetDiagRecW(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                                SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT bufferLength,
                                SQLSMALLINT* length) try {
    // The state buffer is always taken as SQL_SQLSTATE_SIZE + 1 characters, room for the
    // five-character SQLSTATE and its terminator. The message buffer's length counts characters.
    return Calls::GetDiagRec(handle, record, WideCharacters(state, SQL_SQLSTATE_SIZE + 1), native,
                             WideCharacters(message, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetDiagFieldW(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* length) try {
    // SQLGetDiagFieldW counts bytes, as SQLGetInfoW does, and numeric fields still write through
    // value directly.
    return Calls::GetDiagField(handle, record, field, value, WideBytes(value, bufferLength),
                               length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

// Calls whose text the driver does not read: for a client connected through the wide calls,
// the driver manager wants them in their wide form and refuses them when the driver lacks it.

EXPORT SQLRETURN SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER length) try {
    // The value and length go to the narrow call unchanged, so no text in them is converted.
    return SQLSetConnectAttr(handle, attribute, value, length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLProceduresW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                SQLWCHAR*, SQLSMALLINT) try {
    // Every pattern is dropped and the narrow call gets null arguments, so the answer does not
    // depend on what was asked.
    return SQLProcedures(handle, nullptr, 0, nullptr, 0, nullptr, 0);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLProcedureColumnsW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                      SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                      SQLSMALLINT) try {
    // As in SQLProceduresW, every text argument and its length are dropped.
    return SQLProcedureColumns(handle, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}
