// The entry points that describe a result's columns, bind them, fetch rows and read their data.
#include "EntryPoint.h"
#include "Statement.h"

using namespace EntryPoint;

// ---- results ----

EXPORT SQLRETURN SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) try {
    auto st = Cursor(handle);
    if (!st)
        return SQL_INVALID_HANDLE;
    // When Columns gives no list, the count is 0 rather than an error.
    const QList<OdbcColumn>* columns = DriverStatement::Columns(st);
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
    // Column numbers count from 1. Column 0, the bookmark column, is refused here even when
    // bookmarks are on, unlike in ColAttribute.
    if (!columns || column < 1 || column > columns->size())
        return st->Post("07009", "Invalid descriptor index");
    const OdbcColumn& c = (*columns)[column - 1];
    // The numeric outputs are written first and the copy of the name decides the return code, so a
    // cut name still leaves type, size, digits and nullability filled in.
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
    // The column count is answered before the column number is checked, so any column number works
    // for it, and a statement with no result answers 0.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
        if (number)
            *number = count;
        return SQL_SUCCESS;
    }
    OdbcColumn c;
    // Column 0 is described without a result when bookmarks are on: variable bookmarks as
    // SQL_BINARY, fixed ones as SQL_INTEGER, both 4 bytes, neither nullable nor updatable. With
    // bookmarks off, column 0 falls to the index error.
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
    // Date, time and timestamp columns report SQL_DATETIME as their verbose type (SQL_DESC_TYPE),
    // while SQL_DESC_CONCISE_TYPE keeps the exact type.
    const bool dateType =
        c.SqlType == SQL_TYPE_DATE || c.SqlType == SQL_TYPE_TIME || c.SqlType == SQL_TYPE_TIMESTAMP;
    SQLLEN n = 0;
    switch (field) {
    case SQL_DESC_NAME:
    case SQL_COLUMN_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
        // Name, label and column name all give the column's name. The base column name gives the
        // base name when one is known and falls back to the name otherwise.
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
        // Schema, catalog, literal prefix and suffix and the type names are not kept per column,
        // so they answer with empty text.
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
        // Only the four numeric types are reported as signed; every other type, text and binary
        // included, answers SQL_TRUE.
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
        // Long binary columns are reported as not usable in a WHERE clause; every other type is
        // searchable with any predicate.
        n = c.SqlType == SQL_LONGVARBINARY ? SQL_PRED_NONE : SQL_SEARCHABLE;
        break;
    case SQL_DESC_NUM_PREC_RADIX:
        // Integer types count precision in decimal digits and SQL_DOUBLE in bits; other types have
        // no radix and answer 0.
        n = (c.SqlType == SQL_SMALLINT || c.SqlType == SQL_INTEGER || c.SqlType == SQL_BIGINT) ? 10
            : c.SqlType == SQL_DOUBLE                                                          ? 2
                                                                                               : 0;
        break;
    case SQL_DESC_UNNAMED:
        n = c.Name.isEmpty() ? SQL_UNNAMED : SQL_NAMED;
        break;
    default:
        return st->Post("HY091", "Invalid descriptor field identifier");
    }
    // Numeric fields write only through number, and the text buffer is left as it was.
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
    // Column 0 holds the bookmark, so binding it needs bookmarks on.
    if (column == 0 && st->UseBookmarks == SQL_UB_OFF)
        return st->Post("07009", "Invalid descriptor index: bookmarks are off");
    // A null target together with a null indicator unbinds the column. Otherwise the binding for
    // that column number is replaced whole, since bindings are kept one per column.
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
    // SQLFetch moves forward one rowset of RowArraySize rows and reports through the row count and
    // row status pointers that the statement holds.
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
        // A bookmark fetch needs the statement's bookmark pointer. Its value is read as a 32-bit
        // unsigned number and added to the offset, so a bookmark of 7 with an offset of -2 passes
        // 5 to Fetch.
        if (!st->FetchBookmark)
            return st->Post("HY111", "Invalid bookmark value");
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
    // The ODBC 2 fetch uses RowsetSize rather than RowArraySize. It writes the row count and the
    // statuses to the caller's pointers instead of the statement's.
    return st ? DriverStatement::Fetch(st, SQLSMALLINT(orientation), offset, st->RowsetSize,
                                       rowsFetched, rowStatus)
              : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType,
                            SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator) try {
    auto st = Cursor(handle);
    return st ? DriverStatement::GetData(st, column, cType, target, bufferLength, indicator)
              : SQL_INVALID_HANDLE;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}
