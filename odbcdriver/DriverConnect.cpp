// The entry points that connect, disconnect and end a transaction.
#include "EntryPoint.h"
#include "Statement.h"
#include "base/Files.h"
#include "storage/ClientRules.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <odbcinst.h>

using namespace EntryPoint;

namespace {

// "key=value;key={value};..." as a map with upper-cased keys. A value in braces is read whole,
// ";" and "=" included, a doubled "}" standing for one; a part without "=" is skipped.
QMap<QString, QString> ParseAttributes(const QString& text) {
    QMap<QString, QString> map;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype end = text.indexOf(';', i);
        const qsizetype eq = text.indexOf('=', i);
        if (eq < 0 || (end >= 0 && end < eq)) {
            i = end < 0 ? n : end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toUpper();
        qsizetype at = eq + 1;
        while (at < n && text[at].isSpace())
            ++at;
        QString value;
        if (at < n && text[at] == '{') {
            for (++at; at < n && (text[at] != '}' || text.mid(at, 2) == "}}"); ++at) {
                value += text[at];
                at += text[at] == '}';
            }
            end = text.indexOf(';', at);
        } else {
            end = text.indexOf(';', eq);
            value = text.mid(eq + 1, (end < 0 ? n : end) - eq - 1).trimmed();
        }
        if (!key.isEmpty())
            map.insert(key, value);
        i = end < 0 ? n : end + 1;
    }
    return map;
}

QString DsnValue(const QString& dsn, const char* key) {
    char buffer[1024] = {0};
    SQLGetPrivateProfileString(dsn.toUtf8().constData(), key, "", buffer, sizeof buffer,
                               "odbc.ini");
    return QString::fromUtf8(buffer);
}

// Why the data a connect string names cannot be the data: SQLite would take a device as the
// database file (and write its journal beside it in /dev), and the root folder as the folder
// of table files (and make each table's file there). Empty when it can.
QString Unfit(const QString& dbq, const QString& folder) {
    if (!dbq.isEmpty()) {
        const QFileInfo file(ResolveFileNoCase(dbq));
        return !file.exists() || file.isFile() ? QString() : dbq + " is not a regular file";
    }
    return QFileInfo(folder).canonicalFilePath() == "/"
               ? folder + " is the root folder, which holds no table files"
               : QString();
}

// Opens the database file (DBQ) or the folder of table files (DefaultDir); attributes missing
// from the connect string come from the data source.
SQLRETURN Open(OdbcConnection* dbc, QMap<QString, QString> attributes) {
    const QString dsn = attributes.value("DSN");
    for (const char* key : {"DBQ", "DEFAULTDIR"})
        if (!attributes.contains(key) && !dsn.isEmpty())
            attributes.insert(key, DsnValue(dsn, key == QString("DBQ") ? "DBQ" : "DefaultDir"));
    const QString dbq = QDir::fromNativeSeparators(attributes.value("DBQ"));
    const QString folder = QDir::fromNativeSeparators(attributes.value("DEFAULTDIR"));
    if (dbq.isEmpty() && folder.isEmpty())
        return dbc->Post("IM002",
                         "Data source name not found and no DBQ or DefaultDir given: " + dsn);
    if (const QString unfit = Unfit(dbq, folder); !unfit.isEmpty())
        return dbc->Post("08001", "Client unable to establish connection: " + unfit);
    try {
        dbc->Db =
            dbq.isEmpty() ? SqlConnection::OpenFolder(folder) : SqlConnection::OpenDatabase(dbq);
    } catch (const EDatabaseError& e) {
        return dbc->Post("08001", e.Message());
    }
    LimitClientSizes(dbc->Db->Handle());
    dbc->DataSource = dsn;
    return SQL_SUCCESS;
}

} // namespace

// ---- connecting ----

SQLRETURN Calls::Connect(SQLHDBC handle, const QString& dsn) {
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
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
    const SQLRETURN rc = Open(dbc, ParseAttributes(in));
    if (!SQL_SUCCEEDED(rc))
        return rc;
    const SQLRETURN copied = OutText(dbc, in, out, outWritten);
    return copied == SQL_SUCCESS ? rc : copied;
}

EXPORT SQLRETURN SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength,
                                  SQLCHAR* out, SQLSMALLINT outLength, SQLSMALLINT* outWritten,
                                  SQLUSMALLINT) try {
    return Calls::DriverConnect(handle, InText(in, inLength), Narrow(out, outLength), outWritten);
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLDisconnect(SQLHDBC handle) try {
    auto dbc = Dbc(handle, ReadOn::Stop);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    for (OdbcStatement* st : std::set<OdbcStatement*>(dbc->Statements))
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    try {
        if (dbc->Db && dbc->Db->InTransaction())
            dbc->Db->Rollback();
    } catch (const EDatabaseError&) {
    }
    Q_ASSERT(!dbc->Reader); // R2 (ResultReader.h): ended before Db
    dbc->Db.reset();
    return SQL_SUCCESS;
} catch (...) {
    return Calls::Answer(handle, std::current_exception());
}

EXPORT SQLRETURN SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) try {
    if (type != SQL_HANDLE_DBC)
        return SQL_SUCCESS;
    auto dbc = Dbc(handle);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    try {
        if (dbc->Db && dbc->Db->InTransaction()) {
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
