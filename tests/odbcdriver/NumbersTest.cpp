// Numbers written in a client's statements, read as SQLite reads them: each literal form in
// each place a number stands, through the driver and through plain SQLite on the same file,
// gives the same rows and leaves the same table, or both refuse it.
#include "OdbcFixture.h"

#include <QStringList>
#include <sqlite3.h>

namespace {

// The table of the faults' reports: W (id, r, i) holding (1, 0, 0), (2, 1.5, 1), (3, 3, 3).
constexpr const char* Reset = "DROP TABLE IF EXISTS W; DROP TABLE IF EXISTS D;"
                              "CREATE TABLE W (id INTEGER, r DOUBLE, i INTEGER);"
                              "INSERT INTO W VALUES (1, 0, 0), (2, 1.5, 1), (3, 3, 3);";

// A value as text, the same for both sides: a real number to 15 digits, as the driver writes it.
QString Shown(int type, qint64 whole, double real, const QString& text) {
    switch (type) {
    case SQLITE_NULL:
        return "NULL";
    case SQLITE_INTEGER:
        return QString::number(whole);
    case SQLITE_FLOAT:
        return QString::number(real, 'g', 15);
    default:
        return text;
    }
}

// What a statement (and the one after it, for a DEFAULT) did: its rows and then the tables
// W and D, each row its values apart by "|"; or why it was refused (SQLite's message, the
// driver's SQLSTATE).
struct Outcome {
    bool Refused = false;
    QString Why;
    QStringList Rows;
    bool operator==(const Outcome& o) const { return Refused == o.Refused && Rows == o.Rows; }
};

// The SQLSTATE the driver answers for SQLite's refusal of a name or of the syntax; empty for
// another refusal (a column number out of range, ...).
QString StateOfRefusal(const QString& message) {
    if (message.contains("no such column"))
        return "42S22";
    if (message.contains("syntax error") || message.contains("unrecognized token"))
        return "42000";
    return QString();
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.Refused ? "refused" : o.Rows.join(" / ").toStdString());
}

// The same file through the sqlite3 API.
class PlainSqlite {
public:
    explicit PlainSqlite(const QString& file) { sqlite3_open(file.toUtf8().constData(), &FDb); }
    ~PlainSqlite() { sqlite3_close(FDb); }
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    bool Exec(const char* sql) { return sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) == 0; }
    // Runs one statement; its rows are appended. False when SQLite refuses it (`why` says why).
    bool Run(const QString& sql, QStringList& rows, QString* why = nullptr) {
        sqlite3_stmt* h = nullptr;
        const QByteArray text = sql.toUtf8();
        const bool prepared = sqlite3_prepare_v2(FDb, text.constData(), -1, &h, nullptr) == 0;
        if (!prepared && why)
            *why = QString::fromUtf8(sqlite3_errmsg(FDb));
        if (!prepared)
            return false;
        int rc;
        while ((rc = sqlite3_step(h)) == SQLITE_ROW) {
            QStringList values;
            for (int c = 0; c < sqlite3_column_count(h); ++c)
                values << Shown(
                    sqlite3_column_type(h, c), sqlite3_column_int64(h, c),
                    sqlite3_column_double(h, c),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(h, c))));
            rows << values.join('|');
        }
        if (rc != SQLITE_DONE && why)
            *why = QString::fromUtf8(sqlite3_errmsg(FDb));
        sqlite3_finalize(h);
        return rc == SQLITE_DONE;
    }
    // The rows of W and of D, when there is one.
    QStringList Tables() {
        QStringList rows;
        Run("SELECT 'W', id, r, i FROM W ORDER BY rowid", rows);
        Run("SELECT 'D', * FROM D ORDER BY rowid", rows);
        return rows;
    }

private:
    sqlite3* FDb = nullptr;
};

struct Numbers : Odbc {
    QString File() const { return Temp.Path() + "/" + DatabaseFileName; }
    void SetUp() override { Connect(); }

    // The rows of the statement run through the driver; false when it is refused, `why`
    // then its SQLSTATE.
    bool RunThroughDriver(const QString& sql, QStringList& rows, QString& why) {
        if (!SQL_SUCCEEDED(Exec(sql))) {
            why = QString::fromStdString(Diag(SQL_HANDLE_STMT, St)).left(5);
            return false;
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(St, &columns);
        while (columns > 0 && SQL_SUCCEEDED(SQLFetch(St))) {
            QStringList values;
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                char text[64] = {};
                SQLLEN ind = 0;
                SQLGetData(St, c, SQL_C_CHAR, text, sizeof text, &ind);
                values << (ind == SQL_NULL_DATA ? QString("NULL") : QString::fromUtf8(text));
            }
            rows << values.join('|');
        }
        SQLFreeStmt(St, SQL_CLOSE);
        return true;
    }
    // The statements (a statement and the one that shows what it made) run on a fresh table.
    Outcome Through(bool driver, const QStringList& statements) {
        PlainSqlite plain(File());
        EXPECT_TRUE(plain.Exec(Reset));
        Outcome o;
        for (const QString& sql : statements)
            if (!(driver ? RunThroughDriver(sql, o.Rows, o.Why) : plain.Run(sql, o.Rows, &o.Why))) {
                o.Refused = true;
                return o;
            }
        o.Rows << plain.Tables();
        return o;
    }
};

TEST_F(Numbers, EveryLiteralFormInEveryPlaceReadsAsSqliteReadsIt) {
    const char* const forms[] = {
        "1",
        "１",
        "٣",
        "1.2.3",
        "1..5",
        "1.５",
        "３.5",
        "1.5",
        ".5",
        "5.",
        "007",
        "1e2",
        "1E+2",
        "2.5e-3",
        "1e",
        "1e+",
        "0x10",
        "0x",
        "12abc",
        "1_0",
        "1.a",
        "1　",
        "9223372036854775807",
        "9223372036854775808",
        "99999999999999999999",
        "１e5",
        "1.5e",
        "-.5",
        "1.5.",
        "--1",
        "²",
        "١٢",
        "0x1Fg",
        "1e5x",
        "1$",
        "　1",
    };
    const QStringList places[] = {
        {"SELECT id FROM W WHERE id > %1"},
        {"DELETE FROM W WHERE r = %1"},
        {"UPDATE W SET i = 99 WHERE i = %1"},
        {"INSERT INTO W (id, r, i) VALUES (4, %1, %1)"},
        {"UPDATE W SET r = %1, i = %1 WHERE id = 2"},
        {"SELECT %1, id FROM W WHERE id = 1"},
        {"SELECT id FROM W ORDER BY %1, id"},
        {"SELECT id FROM W ORDER BY id LIMIT %1"},
        {"CREATE TABLE D (a INTEGER, b DOUBLE DEFAULT %1)", "INSERT INTO D (a) VALUES (1)"},
    };
    for (const QStringList& place : places)
        for (const char* form : forms) {
            QStringList statements;
            for (const QString& sql : place)
                statements << (sql.contains("%1") ? sql.arg(QString::fromUtf8(form)) : sql);
            SCOPED_TRACE(statements.join("; ").toStdString());
            const Outcome driver = Through(true, statements);
            const Outcome plain = Through(false, statements);
            EXPECT_EQ(driver, plain) << plain.Why.toStdString();
            const QString state = StateOfRefusal(plain.Why);
            if (driver.Refused && !state.isEmpty()) {
                EXPECT_EQ(state, driver.Why) << plain.Why.toStdString();
            }
        }
}

// SQLite reads more forms of parameters than a client's "?" and ":name": a name of digits is a
// client's parameter as any name is, and the others are refused, never left to take the number
// of a value lifted from the text.
TEST_F(Numbers, AParameterIsTheClientsOrRefused) {
    PlainSqlite plain(File());
    ASSERT_TRUE(plain.Exec(Reset));
    SQLCHAR a[] = "a";
    SQLLEN aInd = SQL_NTS;
    SQLBindParameter(St, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, a, sizeof a, &aInd);
    const struct {
        const char* Form;
        const char* Answer; // the row, or the SQLSTATE of the refusal
    } cases[] = {
        {":x", "a|2"},   {":1", "a|2"},   {"?1", "42000"},
        {"@x", "42000"}, {"$x", "42000"}, {"#x, '#'", "42000"},
    };
    for (const auto& c : cases) {
        const QString sql = QString("SELECT %1, id FROM W WHERE id = 2").arg(c.Form);
        SCOPED_TRACE(sql.toStdString());
        QStringList rows;
        QString why;
        EXPECT_EQ(c.Answer, RunThroughDriver(sql, rows, why) ? rows.join(" / ") : why);
    }
}

TEST_F(Numbers, SumsAndExpressionsPast32BitsAreReadWhole) {
    PlainSqlite plain(File());
    ASSERT_TRUE(plain.Exec("CREATE TABLE B (i INTEGER); INSERT INTO B VALUES (2000000000), "
                           "(2000000000)"));
    const struct {
        const char* Sql;
        SQLSMALLINT Type;
        qint64 Value;
    } cases[] = {
        {"SELECT Sum(i) FROM B", SQL_BIGINT, 4000000000},
        {"SELECT max(i) + max(i) FROM B", SQL_BIGINT, 4000000000},
        {"SELECT i * 2 FROM B", SQL_BIGINT, 4000000000},
        {"SELECT i * 2.5 FROM B", SQL_DOUBLE, 5000000000},
        // Values within 32 bits keep the column as it was.
        {"SELECT Sum(i) / 4 FROM B", SQL_INTEGER, 1000000000},
        {"SELECT Count(*) FROM B", SQL_INTEGER, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        MustExec(c.Sql);
        SQLSMALLINT type = 0;
        SQLDescribeCol(St, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.Type, type);
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(St));
        // As a client reads a column by its type (pyodbc's way).
        union {
            SQLINTEGER Long;
            SQLBIGINT Big;
            double Real;
        } value = {};
        SQLLEN ind = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(St, 1, SQL_C_DEFAULT, &value, sizeof value, &ind))
            << Diag(SQL_HANDLE_STMT, St);
        EXPECT_EQ(c.Value, type == SQL_DOUBLE    ? qint64(value.Real)
                           : type == SQL_INTEGER ? qint64(value.Long)
                                                 : qint64(value.Big));
    }
    // A stored value past 32 bits in a LONG column stays refused as a 32-bit one.
    ASSERT_TRUE(plain.Exec("INSERT INTO B VALUES (5000000000)"));
    MustExec("SELECT i FROM B WHERE i > 3000000000");
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(St));
    SQLINTEGER value = 0;
    SQLLEN ind = 0;
    EXPECT_EQ(SQL_ERROR, SQLGetData(St, 1, SQL_C_DEFAULT, &value, 4, &ind));
    EXPECT_EQ("22003: Numeric value out of range", Diag(SQL_HANDLE_STMT, St));
}

} // namespace
