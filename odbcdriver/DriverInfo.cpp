// The entry points that tell what the driver and its data source are and can do.
#include "EntryPoint.h"

#include <QMap>
#include <cstring>

using namespace EntryPoint;

// ---- information ----

SQLRETURN Calls::GetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, TextOut text,
                         SQLSMALLINT* length) {
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    // The text answers are built on each call, because the data source name, the database path and
    // the read-only flag come from this connection. The database name is the open database's path,
    // or empty while not connected. Empty catalog, schema and procedure terms report that this
    // data source does not use those ideas.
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
    // Text types are looked up first. A type found here never reaches the number table, and a type
    // in neither table is out of range.
    if (texts.contains(type))
        return OutText(dbc, texts.value(type), text, length);
    // Static cursors can move to the next row, to an absolute or relative position and to a
    // bookmark. Forward-only cursors can only move to the next row. Keyset and dynamic cursors
    // report no abilities (0).
    const SQLUINTEGER scroll =
        SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE | SQL_CA1_BOOKMARK;
    // Every number answer, as a bit mask or a single value. Cursors are read-only, transactions
    // are offered only at the serializable level, and open cursors are kept across commit and
    // rollback (SQL_CB_PRESERVE). SQLGetData works on any column, in any order, with block cursors
    // and on bound columns. A 0 for SQL_MAX_CONCURRENT_ACTIVITIES or SQL_MAX_DRIVER_CONNECTIONS
    // means, by ODBC's rule, no fixed limit or an unknown one.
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
    // The error is recorded on the connection and names the type asked for; a type of 9999 gives
    // "Information type out of range: 9999".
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
    // The cast keeps only the low 16 bits, so any value added to the short list must fit in them.
    // OutNumber is picked by its argument type, so the width written to value follows the cast;
    // the other answers go out as SQLUINTEGER.
    const SQLUINTEGER n = numbers.value(type);
    return shortAnswers.contains(type) ? OutNumber(SQLUSMALLINT(n), value, length)
                                       : OutNumber(n, value, length);
}

EXPORT SQLRETURN SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                            SQLSMALLINT bufferLength, SQLSMALLINT* length) try {
    // Narrow wraps the same value pointer that OutNumber writes for number answers, with
    // bufferLength as its size.
    return Calls::GetInfo(handle, type, value, Narrow(value, bufferLength), length);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function,
                                 SQLUSMALLINT* supported) try {
    // Only a connection handle is accepted, and the answer is the same for every connection.
    if (!Dbc(handle))
        return SQL_INVALID_HANDLE;
    // The ids of the functions reported as implemented; an id that is not listed answers
    // SQL_FALSE.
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
    // With no output array there is nothing to fill, and the call still succeeds.
    if (!supported)
        return SQL_SUCCESS;
    if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
        // ODBC 3 form: a bitmap with one bit per function id and 16 ids per element. An id of 1005
        // sets bit 13 (1005 & 15) of element 62 (1005 >> 4). The array is cleared first, so
        // unlisted ids read as 0.
        memset(supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
        for (int f : functions)
            supported[f >> 4] |= SQLUSMALLINT(1 << (f & 0xF));
    } else if (function == SQL_API_ALL_FUNCTIONS) {
        // ODBC 2 form: a 100-element array indexed by the id itself, so ids of 100 and above
        // cannot be shown and are skipped.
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
