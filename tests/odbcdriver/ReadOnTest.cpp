// A long result: its first rows are read at the execution, the rest on another thread while
// the client fetches, never far ahead of it.
#include "OdbcFixture.h"
#include "ResidentMemory.h"

#include "storage/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <functional>
#include <numeric>
#include <sqlite3.h>
#include <thread>

namespace {

constexpr int Rows = 10000;

// A table of Rows rows (n from 1, a name and a date of each), and a connection with a
// static cursor fetching twenty rows at a time.
struct LongResult : Odbc {
    SQLINTEGER N[20] = {};
    SQLLEN NInd[20] = {};
    SQLULEN Fetched = 0;

    LongResult() {
        auto c = SqlConnection::OpenDatabase(Temp.Path() + "/VoduraviRive.MDB");
        c->Execute("CREATE TABLE t (n LONG, name TEXT(10), at DATETIME)");
        c->StartTransaction();
        auto insert = c->Prepare("INSERT INTO t (n, name, at) VALUES (?, ?, ?)");
        for (int i = 1; i <= Rows; ++i) {
            insert->Bind(1, i);
            insert->Bind(2, QString("P%1").arg(i));
            insert->Bind(3, 46357 + i / 1000.0); // 1 December 2026 on
            insert->Execute();
        }
        c->Commit();
    }
    void SetUp() override {
        Connect();
        ASSERT_FALSE(HasFatalFailure());
        SQLSetStmtAttr(St, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC),
                       0);
        SQLSetStmtAttr(St, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(20), 0);
        SQLSetStmtAttr(St, SQL_ATTR_ROWS_FETCHED_PTR, &Fetched, 0);
        SQLBindCol(St, 1, SQL_C_SLONG, N, 0, NInd);
    }
    // Fetches the next rowsets to the end; the values of n in order, and the last answer.
    std::vector<int> FetchRest(SQLRETURN& last) {
        std::vector<int> values;
        while (SQL_SUCCEEDED(last = SQLFetchScroll(St, SQL_FETCH_NEXT, 0)))
            values.insert(values.end(), N, N + Fetched);
        return values;
    }
};

// Another program's write, waiting for a lock up to `waitMs`.
void Write(const QString& databaseFile, const char* sql, int waitMs = 0) {
    sqlite3* other = nullptr;
    sqlite3_open(databaseFile.toUtf8().constData(), &other);
    sqlite3_busy_timeout(other, waitMs);
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, sql, nullptr, nullptr, nullptr))
        << sqlite3_errmsg(other);
    sqlite3_close(other);
}

std::vector<int> OneTo(int last) {
    std::vector<int> values(size_t(last), 0);
    std::iota(values.begin(), values.end(), 1);
    return values;
}

TEST_F(LongResult, EveryRowComesInOrderWithItsValues) {
    MustExec("SELECT n, name, at FROM t");
    SQLRETURN last = SQL_SUCCESS;
    std::vector<int> values;
    SQLCHAR name[11] = {};
    SQL_TIMESTAMP_STRUCT at = {};
    SQLLEN ind = 0;
    while (SQL_SUCCEEDED(last = SQLFetchScroll(St, SQL_FETCH_NEXT, 0))) {
        values.insert(values.end(), N, N + Fetched);
        // The current row is the rowset's first: its other columns as SQLGetData reads them.
        SQLGetData(St, 2, SQL_C_CHAR, name, sizeof name, &ind);
        EXPECT_EQ(QString("P%1").arg(N[0]), reinterpret_cast<char*>(name));
        SQLGetData(St, 3, SQL_C_TYPE_TIMESTAMP, &at, sizeof at, &ind);
        EXPECT_EQ(1 + N[0] / 1000, at.day) << N[0]; // from 1 December 2026
    }
    EXPECT_EQ(SQL_NO_DATA, last) << Diag(SQL_HANDLE_STMT, St);
    EXPECT_EQ(OneTo(Rows), values);
    SQLLEN count = 0;
    SQLRowCount(St, &count);
    EXPECT_EQ(Rows, count);
}

TEST_F(LongResult, ARowsetAskedForAtOnceIsPlacedByAllTheRows) {
    const struct {
        const char* Name;
        SQLSMALLINT Orientation;
        SQLLEN Offset;
        SQLRETURN Answer;
        int First;
        SQLULEN Fetched;
    } cases[] = {
        {"next", SQL_FETCH_NEXT, 0, SQL_SUCCESS, 1, 20},
        {"first", SQL_FETCH_FIRST, 0, SQL_SUCCESS, 1, 20},
        {"last", SQL_FETCH_LAST, 0, SQL_SUCCESS, Rows - 19, 20},
        {"the last row", SQL_FETCH_ABSOLUTE, -1, SQL_SUCCESS, Rows, 1},
        {"far on", SQL_FETCH_ABSOLUTE, 9000, SQL_SUCCESS, 9000, 20},
        {"the last rows", SQL_FETCH_ABSOLUTE, Rows - 4, SQL_SUCCESS, Rows - 4, 5},
        {"relative from the start", SQL_FETCH_RELATIVE, 7000, SQL_SUCCESS, 7000, 20},
        {"past the end", SQL_FETCH_ABSOLUTE, Rows + 1, SQL_NO_DATA, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MustExec("SELECT n FROM t");
        Fetched = 0;
        N[0] = 0;
        EXPECT_EQ(c.Answer, SQLFetchScroll(St, c.Orientation, c.Offset))
            << Diag(SQL_HANDLE_STMT, St);
        EXPECT_EQ(c.Fetched, Fetched);
        EXPECT_EQ(c.First, N[0]);
    }
}

TEST_F(LongResult, OtherCallsOnTheConnectionWaitForTheRowsBeingRead) {
    MustExec("SELECT n FROM t");
    // Another statement's change on the same connection comes after the whole result.
    SQLHSTMT other = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &other);
    SQLCHAR insert[] = "INSERT INTO t (n) VALUES (0)";
    EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(other, insert, SQL_NTS)) << Diag(SQL_HANDLE_STMT, other);
    SQLRETURN last = SQL_SUCCESS;
    EXPECT_EQ(OneTo(Rows), FetchRest(last));
    EXPECT_EQ(SQL_NO_DATA, last);

    // A statement freed, and one closed and run again, while their rows are read.
    SQLCHAR select[] = "SELECT n FROM t";
    SQLExecDirect(other, select, SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, other);
    MustExec("SELECT n FROM t WHERE n > 0");
    MustExec("SELECT n FROM t WHERE n > 0");
    EXPECT_EQ(OneTo(Rows), FetchRest(last));
    EXPECT_EQ(Rows + 1, Count("SELECT COUNT(*) FROM t"));
}

TEST_F(LongResult, AFailureWhileTheRowsAreReadComesAfterTheRowsBeforeIt) {
    // CInt overflows from n = 6554 on.
    MustExec("SELECT n FROM t WHERE CInt(n * 5) > 0");
    SQLRETURN last = SQL_SUCCESS;
    EXPECT_EQ(OneTo(6553), FetchRest(last));
    EXPECT_EQ(SQL_ERROR, last);
    EXPECT_EQ("HY000: Overflow", Diag(SQL_HANDLE_STMT, St));
    // A short result stops at its execution, as before.
    EXPECT_EQ(SQL_ERROR, Exec("SELECT n FROM t WHERE CInt(n * 50) > 0"));
    EXPECT_EQ("HY000: Overflow", Diag(SQL_HANDLE_STMT, St));
}

TEST_F(LongResult, AFetchBeforeTheStartIsNoFetchPastTheRowsRead) {
    // CInt overflows from n = 6554 on, while the rows are read on.
    MustExec("SELECT n FROM t WHERE CInt(n * 5) > 0");
    EXPECT_EQ(SQL_NO_DATA, SQLFetchScroll(St, SQL_FETCH_ABSOLUTE, 0));
    EXPECT_EQ(SQL_NO_DATA, SQLFetchScroll(St, SQL_FETCH_PRIOR, 0));
    SQLRETURN last = SQL_SUCCESS;
    EXPECT_EQ(OneTo(6553), FetchRest(last));
    EXPECT_EQ(SQL_ERROR, last);
    // The same answers once the result is whole.
    EXPECT_EQ(SQL_NO_DATA, SQLFetchScroll(St, SQL_FETCH_ABSOLUTE, 0)) << Diag(SQL_HANDLE_STMT, St);
    EXPECT_EQ(SQL_ERROR, SQLFetchScroll(St, SQL_FETCH_ABSOLUTE, 7000));
    EXPECT_EQ("HY000: Overflow", Diag(SQL_HANDLE_STMT, St));
}

TEST_F(LongResult, ClosingFreeingRunningAgainOrDisconnectingStopsTheReadingAtOnce) {
    // Thirty million rows: seconds and 480 MB if read to the end.
    const QString huge = "SELECT a.n FROM t a, t b WHERE b.n <= 3000";
    const struct {
        const char* Name;
        std::function<void()> Drop;
    } cases[] = {
        {"SQLFreeStmt(SQL_CLOSE)", [&] { SQLFreeStmt(St, SQL_CLOSE); }},
        {"SQLCloseCursor", [&] { SQLCloseCursor(St); }},
        {"SQLMoreResults", [&] { EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(St)); }},
        {"SQLExecDirect", [&] { MustExec("SELECT n FROM t WHERE n = 1"); }},
        {"SQLFreeHandle",
         [&] {
             SQLFreeHandle(SQL_HANDLE_STMT, St);
             SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &St);
         }},
        {"SQLDisconnect",
         [&] {
             SQLDisconnect(Dbc);
             St = nullptr; // freed with the connection
             Connect();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MustExec(huge);
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(St));
        QElapsedTimer timer;
        timer.start();
        c.Drop();
        // It takes a millisecond or two; a loaded machine is given a lot more.
        EXPECT_LT(timer.elapsed(), 1000);
        // SQLite's read lock is let go: another program writes at once.
        Write(Temp.Path() + "/" + DatabaseFileName, "INSERT INTO t (n) VALUES (0)");
    }
    EXPECT_EQ(Rows + 6, Count("SELECT COUNT(*) FROM t"));
}

TEST_F(LongResult, AResultTooBigForMemoryIsAnErrorAndTheConnectionGoesOn) {
    QProcess client;
    client.start(QCoreApplication::applicationDirPath() + "/odbc_memory_limit",
                 {"DSN=ZorarareVUZU",
                  // Rows read on past the memory, one row past it (no value may be as long
                  // alone), then a query as before.
                  "SELECT a.n FROM t a, t b",
                  "SELECT 1, zeroblob(16000000), zeroblob(16000000), zeroblob(16000000), "
                  "zeroblob(16000000), zeroblob(16000000) FROM t WHERE n = 1",
                  "SELECT COUNT(*) FROM t"});
    ASSERT_TRUE(client.waitForFinished(120000));
    if (client.exitCode() == 77)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit the limit";
    EXPECT_EQ(QProcess::NormalExit, client.exitStatus());
    EXPECT_EQ(0, client.exitCode()) << client.readAllStandardError().toStdString();
    EXPECT_EQ("HY001\nHY001\n10000\n", client.readAllStandardOutput().toStdString());
}

// A query of three million rows, through a forward-only cursor as most clients read: its
// execution returns with the first rows read, and SQLRowCount says -1 at once, without waiting
// for the rest; it tells the rows once the last has been fetched.
TEST_F(LongResult, ACountOfMillionsOfRowsComesOnceTheLastIsFetched) {
    constexpr SQLULEN Rowset = 1000;
    SQLSetStmtAttr(St, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY),
                   0);
    SQLSetStmtAttr(St, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(Rowset), 0);
    std::vector<SQLINTEGER> a(Rowset), b(Rowset);
    std::vector<SQLLEN> aInd(Rowset), bInd(Rowset);
    SQLBindCol(St, 1, SQL_C_SLONG, a.data(), 0, aInd.data());
    SQLBindCol(St, 2, SQL_C_SLONG, b.data(), 0, bInd.data());
    SQLCHAR sql[] = "SELECT a.n, b.n FROM t a, t b WHERE b.n <= 300";
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(St, sql, SQL_NTS)) << Diag(SQL_HANDLE_STMT, St);
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(St)) << Diag(SQL_HANDLE_STMT, St);
    SQLLEN count = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLRowCount(St, &count));
    EXPECT_EQ(-1, count);
    int64_t rows = 0, sum = 0;
    SQLRETURN last = SQL_SUCCESS;
    while (SQL_SUCCEEDED(last = SQLFetch(St))) {
        for (SQLULEN i = 0; i < Fetched; ++i)
            sum += a[i] + b[i];
        rows += int64_t(Fetched);
        if (rows == 1500000) {
            SQLRowCount(St, &count);
            EXPECT_EQ(-1, count);
        }
    }
    EXPECT_EQ(SQL_NO_DATA, last) << Diag(SQL_HANDLE_STMT, St);
    EXPECT_EQ(3000000, rows);
    EXPECT_EQ(int64_t(300) * Rows * (Rows + 1) / 2 + int64_t(Rows) * 300 * 301 / 2, sum);
    SQLRowCount(St, &count);
    EXPECT_EQ(3000000, count);
}

// A query that never ends, read slowly for half a minute through a forward-only cursor: the
// reader keeps only a room of rows ahead of the client, and lets go of the rows fetched, so the
// program's memory stays where it was; the time the reader waits for the client does not count
// against the query time-out. SQLCancel then ends the reading, and another program writes
// without another call of the client's (the driver manager takes the cancel for a close).
TEST_F(LongResult, ANeverEndingQueryReadSlowlyTakesNoMoreMemory) {
    constexpr long MostGrowthKb = 4096;
    SQLSetStmtAttr(St, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY),
                   0);
    SQLSetStmtAttr(St, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    SQLCHAR name[11] = {};
    SQLLEN nameInd[20] = {};
    MustExec("SELECT a.n, b.name FROM t a, t b, t c, t d");
    auto fetchFor = [&](std::chrono::seconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        long highest = 0;
        while (std::chrono::steady_clock::now() < end && highest >= 0) {
            const SQLRETURN rc = SQLFetch(St);
            EXPECT_EQ(SQL_SUCCESS, rc) << Diag(SQL_HANDLE_STMT, St);
            EXPECT_EQ(SQL_SUCCESS, SQLGetData(St, 2, SQL_C_CHAR, name, sizeof name, nameInd));
            if (rc != SQL_SUCCESS)
                return -1L;
            highest = std::max(highest, ResidentKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return highest;
    };
    fetchFor(std::chrono::seconds(1));
    const long start = ResidentKb();
    // A reader that did not wait would take gigabytes meanwhile: the reading stops at the first
    // step past the bound.
    long highest = start;
    bool fetching = true;
    for (int second = 0;
         second < 29 && fetching && (highest - start <= MostGrowthKb || !ResidentMemoryTells);
         ++second) {
        const long now = fetchFor(std::chrono::seconds(1));
        fetching = now >= 0;
        highest = std::max(highest, now);
    }
    ASSERT_TRUE(fetching);
    EXPECT_EQ(SQL_SUCCESS, SQLCancel(St));
    Write(Temp.Path() + "/" + DatabaseFileName, "INSERT INTO t (n) VALUES (0)", 10000);
    if (!ResidentMemoryTells)
        GTEST_SKIP() << "resident memory measures nothing under a sanitizer";
    EXPECT_LE(highest - start, MostGrowthKb) << "from " << start << " kB";
}

// Rows of half a megabyte read through a forward-only cursor: the reader stops at the room's
// bytes past the row the client asked for, and the rows fetched go, so the program grows by
// about the room (4 MiB), not by as many such rows as a step of its publishing holds (64).
TEST_F(LongResult, WideRowsAreReadAheadNoFurtherThanTheRoomsBytes) {
    constexpr SQLLEN RowBytes = 512 << 10;
    constexpr long MostGrowthKb = 12 << 10;
    SqlConnection::OpenDatabase(Temp.Path() + "/" + DatabaseFileName)
        ->Execute(QString("CREATE TABLE w (v LONGBINARY); INSERT INTO w (v) VALUES "
                          "(zeroblob(%1))")
                      .arg(RowBytes));
    SQLFreeStmt(St, SQL_UNBIND);
    SQLSetStmtAttr(St, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY),
                   0);
    SQLSetStmtAttr(St, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    const long start = ResidentKb();
    MustExec("SELECT w.v FROM w, t");
    long highest = start;
    for (int row = 1; row <= 300; ++row) {
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(St)) << row << " " << Diag(SQL_HANDLE_STMT, St);
        char head[8];
        SQLLEN length = 0;
        SQLGetData(St, 1, SQL_C_BINARY, head, sizeof head, &length);
        EXPECT_EQ(RowBytes, length) << row;
        highest = std::max(highest, ResidentKb());
    }
    if (!ResidentMemoryTells)
        GTEST_SKIP() << "resident memory measures nothing under a sanitizer";
    EXPECT_LE(highest - start, MostGrowthKb) << "from " << start << " kB";
}

// A forward-only cursor lets go of the rows it moved past: no fetch moves back to them, nor
// can the cursor be made to scroll while its result is open, and the rows after them come as
// they should.
TEST_F(LongResult, AForwardOnlyCursorNeverMovesBack) {
    SQLSetStmtAttr(St, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY),
                   0);
    MustExec("SELECT n FROM t ORDER BY n");
    std::vector<int> values;
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(St));
        values.insert(values.end(), N, N + Fetched);
    }
    EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(St, SQL_ATTR_CURSOR_SCROLLABLE,
                                        reinterpret_cast<SQLPOINTER>(SQL_SCROLLABLE), 0));
    for (const SQLSMALLINT orientation : {SQL_FETCH_FIRST, SQL_FETCH_PRIOR, SQL_FETCH_ABSOLUTE}) {
        EXPECT_EQ(SQL_ERROR, SQLFetchScroll(St, orientation, 1)) << orientation;
        EXPECT_EQ("HY106", Diag(SQL_HANDLE_STMT, St).substr(0, 5)) << orientation;
    }
    SQLRETURN last = SQL_SUCCESS;
    const std::vector<int> rest = FetchRest(last);
    values.insert(values.end(), rest.begin(), rest.end());
    EXPECT_EQ(SQL_NO_DATA, last);
    EXPECT_EQ(OneTo(Rows), values);
}

} // namespace
