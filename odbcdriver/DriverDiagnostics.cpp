// The entry points that read a handle's diagnostics, and what an entry point that ended with
// an exception answers.
#include "EntryPoint.h"
#include "Statement.h"

using namespace EntryPoint;

// Turns an exception that escaped an entry point into that entry point's return code. Only
// environment, connection and statement handles are served; a null handle or any other type gets
// SQL_ERROR with nothing recorded. Otherwise DriverStatement::Failed receives the handle and the
// exception and decides the code, while a shared hold on the handle lasts.
SQLRETURN Calls::Answer(SQLHANDLE handle, const std::exception_ptr& error) noexcept {
    auto* h = static_cast<OdbcHandle*>(handle);
    if (!h ||
        (h->Type != SQL_HANDLE_ENV && h->Type != SQL_HANDLE_DBC && h->Type != SQL_HANDLE_STMT))
        return SQL_ERROR;
    // The function is noexcept, so a throw from taking the hold or from Failed itself must end
    // here as plain SQL_ERROR.
    try {
        const auto held = Hold(h, ReadOn::Share);
        return DriverStatement::Failed(h, error);
    } catch (...) {
        return SQL_ERROR;
    }
}

// ---- diagnostics ----

SQLRETURN Calls::GetDiagRec(SQLHANDLE handle, SQLSMALLINT record, TextOut state, SQLINTEGER* native,
                            TextOut message, SQLSMALLINT* length) {
    auto* h = static_cast<OdbcHandle*>(handle);
    if (!h)
        return SQL_INVALID_HANDLE;
    const auto held = Hold(h, ReadOn::Share);
    // Records count from 1, so record 1 is Diags[0]. Record 0, a negative number or one past the
    // last record ends with SQL_NO_DATA and leaves every output untouched.
    if (record < 1 || record > h->Diags.size())
        return SQL_NO_DATA;
    const DiagRecord& d = h->Diags[record - 1];
    SQLLEN whole = 0;
    CopyText(QString::fromLatin1(d.State), state, whole);
    if (native)
        *native = d.Native;
    // Only a cut message changes the return code. The state is copied first, into the fixed-size
    // buffer that SQLGetDiagRec and SQLGetDiagRecW pass in.
    const bool cut = CopyText(d.Message, message, whole);
    if (length)
        *length = SQLSMALLINT(whole);
    return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

EXPORT SQLRETURN SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                               SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT bufferLength,
                               SQLSMALLINT* length) try {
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
    // The record count needs no record, so it is answered before the range check: a handle with no
    // diagnostics reports 0 rather than SQL_NO_DATA.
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
        // A state beginning with IM, such as IM001, is said to come from ODBC 3.0; any other, such
        // as 42000, from ISO 9075.
        out = d.State.startsWith("IM") ? "ODBC 3.0" : "ISO 9075";
        break;
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
        // No connection or server name is kept per record, so these two fields answer with an
        // empty text.
        break;
    default:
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
    // One buffer serves both kinds of field: numeric fields write through value as an SQLINTEGER,
    // and text fields go through the narrow view of the same pointer, sized by bufferLength.
    return Calls::GetDiagField(handle, record, field, value, Narrow(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}
