/*
 * Tests for the ODBC query component through the OdbcTest fixture. They check the recorded calls,
 * results, diagnostics and handle counts for connect strings, call order, failed connects, cursor
 * and fetch-scroll settings, transactions and the automatic rollback notice. They also check the
 * screen hooks handed in by SetODBCScreen and the order in which state listeners hear states.
 * Cases that loop call Reset first, so recorded calls from one case do not reach the next.
 */
#include "OdbcFixture.h"
#include "odbc/ODBCScreen.h"
#include "tests/common/ModalWindow.h"
#include "ui/ShowMessage.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

TEST_F(OdbcTest, ConnectStringFromTheProperties) {
    struct Case {
        QString UserID, Password, ConnectInfo;
        std::string Expected;
    };
    // A password of "<Null>" yields an empty PWD=, while an empty password leaves PWD out. Connect
    // info is appended after the user and password.
    const Case cases[] = {
        {"", "<Null>", "", "DSN=ZorarareVUZU;PWD="},
        {"", "", "", "DSN=ZorarareVUZU"},
        {"admin", "secret", "DBQ=/data/VODURAVIRIVE.MDB",
         "DSN=ZorarareVUZU;UID=admin;PWD=secret;DBQ=/data/VODURAVIRIVE.MDB"},
        // A value cannot end early or add attributes of its own.
        {"a;b", "x;UID=root", "", "DSN=ZorarareVUZU;UID={a;b};PWD={x;UID=root}"},
    };
    for (const Case& c : cases) {
        Dm.Reset();
        auto query = NewQuery();
        query->SetUserID(c.UserID);
        query->SetPassword(c.Password);
        query->SetConnectInfo(c.ConnectInfo);
        query->Connect();
        EXPECT_EQ(Dm.ConnectString, c.Expected);
        // The string handed to the driver and the one the query reports are the same.
        EXPECT_EQ(query->CompletedConnectString().toStdString(), c.Expected);
    }
}

TEST_F(OdbcTest, PlainConnectPassesNameUserAndPassword) {
    auto query = NewQuery();
    // With driver connect off, SQLConnect gets the source name, user and password, and the connect
    // info is not used at all.
    query->SetDriverConnect(false);
    query->SetUserID("u");
    query->SetPassword("p");
    query->SetConnectInfo("DBQ=ignored");
    query->Connect();
    EXPECT_TRUE(Dm.Called("SQLConnect ZorarareVUZU,u,p"));
    EXPECT_TRUE(Dm.CallsOf("SQLDriverConnect").empty());
}

TEST_F(OdbcTest, ConnectCallsInOrder) {
    auto query = NewQuery(ODBC35);
    query->SetTransaction(true);
    query->Connect();
    // The environment handle comes before the connection handle. A statement handle is allocated
    // and freed within the connect, and the transaction setting is the last call.
    const std::vector<std::string> expected = {
        "SQLAllocHandle 1",        "SQLSetEnvAttr 200",
        "SQLAllocHandle 2",        "SQLDriverConnect DSN=ZorarareVUZU",
        "SQLGetFunctions 1021",    "SQLAllocHandle 3",
        "SQLSetConnectAttr 6=1",   "SQLFreeHandle 3",
        "SQLGetInfo 150",          "SQLSetConnectAttr 12=2",
        "SQLSetConnectAttr 102=0",
    };
    EXPECT_EQ(Dm.Calls, expected);
    EXPECT_TRUE(query->Capabilities().Bookmark);
    EXPECT_TRUE(query->Capabilities().Prior);
}

// A connect that fails leaves no handle, and nobody hears of a connection.
TEST_F(OdbcTest, FailedConnectKeepsNothing) {
    struct Case {
        const char* Call;
        SQLRETURN Result;
        bool ReadOnly;
        QString Message;
    };
    // Each case fails at one call. Only the read-only case makes the failing SetConnectAttr call.
    // SQL_NO_DATA from SQLDriverConnect is reported as a cancelled connect.
    const Case cases[] = {
        {"SQLDriverConnect", SQL_NO_DATA, false, "接続処理が中止されました。"},
        {"SQLDriverConnect", SQL_ERROR, false, "login refused"},
        {"SQLAllocHandle", SQL_ERROR, false, "login refused"},
        {"SQLSetConnectAttr", SQL_ERROR, true, "login refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Call);
        Dm.Reset();
        bool after = false;
        std::vector<int> states;
        auto query = NewQuery();
        query->SetReadOnly(c.ReadOnly);
        query->AfterConnect = [&](TComponent*) { after = true; };
        query->SetStateListener(this,
                                [&](TCustomQueryODBC*, int state) { states.push_back(state); });
        Dm.Results[c.Call] = {c.Result};
        // For SQL_ERROR the message is the diagnostic's text.
        if (c.Result == SQL_ERROR)
            Dm.Diags = {{"28000", 1, "login refused"}};
        EXPECT_EQ(ErrorOf([&] { query->Connect(); }).Message(), c.Message);
        EXPECT_FALSE(query->Connected());
        // Every handle allocated before the failure is freed, and neither AfterConnect nor a state
        // listener runs.
        EXPECT_EQ(Dm.LiveHandles, 0);
        EXPECT_FALSE(after);
        EXPECT_TRUE(states.empty());
    }
}

TEST_F(OdbcTest, FailedConnectWithoutDiagnosticsIsStillAFailure) {
    auto query = NewQuery();
    Dm.Results["SQLDriverConnect"] = {SQL_ERROR};
    // Without a diagnostic record the component's own generic message is raised.
    EXPECT_EQ(ErrorOf([&] { query->Connect(); }).Message(), "QueryODBC: Connect failed.");
    EXPECT_EQ(Dm.LiveHandles, 0);
}

TEST_F(OdbcTest, FetchScrollAndCursorTypeFollowEachOther) {
    auto query = NewQuery();
    // Turning FetchScroll off forces a forward-only cursor, and choosing a static cursor turns it
    // back on.
    query->SetFetchScroll(false);
    EXPECT_EQ(query->CursorType(), qoForwardOnly);
    query->SetCursorType(qoStatic);
    EXPECT_TRUE(query->FetchScroll());
}

TEST_F(OdbcTest, DriverWithoutScrollingTurnsFetchScrollOff) {
    for (TqoODBCVersion version : {ODBC20, ODBC35}) {
        Dm.Reset();
        // Both versions lose scrolling when the driver lacks both fetch functions.
        Dm.MissingFunctions = {SQL_API_SQLFETCHSCROLL, SQL_API_SQLEXTENDEDFETCH};
        auto query = NewQuery(version);
        query->Connect();
        EXPECT_FALSE(query->FetchScroll());
        EXPECT_EQ(query->CursorType(), qoForwardOnly);
    }
}

TEST_F(OdbcTest, DriverChoosesAnotherCursorType) {
    // When the driver does not offer the requested type, the query falls back to qoStatic, learned
    // through a SQLGetInfo call.
    Dm.CursorTypes = {SQL_CURSOR_FORWARD_ONLY, SQL_CURSOR_STATIC};
    auto query = NewQuery();
    query->Connect();
    EXPECT_EQ(query->CursorType(), qoStatic);
    EXPECT_TRUE(Dm.Called("SQLGetInfo 167"));
}

TEST_F(OdbcTest, CommitAndRollbackNeedTransaction) {
    auto query = NewQuery();
    query->Connect();
    // Without Transaction, Commit and Rollback raise, with the component's name "Q1" as the
    // prefix.
    EXPECT_EQ(ErrorOf([&] { query->Commit(); }).Message(),
              "Q1: Commit will need only Transaction=True.");
    EXPECT_EQ(ErrorOf([&] { query->Rollback(); }).Message(),
              "Q1: Rollback will need only Transaction=True.");
    // On a connected query the setting takes effect at once.
    query->SetTransaction(true);
    EXPECT_TRUE(Dm.Called("SQLSetConnectAttr 102=0"));
    query->ExecDirect("UPDATE t SET a = 1");
    // The update leaves work pending until the commit ends it.
    EXPECT_TRUE(query->WorkPending());
    query->Commit();
    EXPECT_TRUE(Dm.Called("SQLEndTran commit"));
    EXPECT_FALSE(query->WorkPending());
}

TEST_F(OdbcTest, ODBC2TransactionsUseTransact) {
    auto query = NewQuery(ODBC20);
    query->SetTransaction(true);
    query->Connect();
    // ODBC 2 uses SQLSetConnectOption and SQLTransact where ODBC 3 uses SQLSetConnectAttr and
    // SQLEndTran.
    EXPECT_TRUE(Dm.Called("SQLSetConnectOption 102=0"));
    query->Rollback();
    EXPECT_TRUE(Dm.Called("SQLTransact rollback"));
}

// A plain query raises the notice right after the rollback; the next Disconnect closes.
TEST_F(OdbcTest, AutomaticRollbackNoticeOfAPlainQuery) {
    auto query = NewQuery();
    query->SetTransaction(true);
    query->ExecDirect("UPDATE t SET a = 1");
    // Pending work at Disconnect is rolled back and reported by raising, so the connection stays
    // open. With nothing pending, the second Disconnect closes and frees every handle.
    EXPECT_EQ(ErrorOf([&] { query->Disconnect(); }).Message(),
              "Q1: QueryODBC: Automatic rollback issued.");
    EXPECT_TRUE(Dm.Called("SQLEndTran rollback"));
    EXPECT_TRUE(query->Connected());
    query->Disconnect();
    EXPECT_FALSE(query->Connected());
    EXPECT_EQ(Dm.LiveHandles, 0);
}

TEST_F(OdbcTest, AutomaticRollbackNoticeOfAnInternalQueryIsShown) {
    auto query = NewQuery<TQryIntODBC>();
    query->SetTransaction(true);
    query->ExecDirect("UPDATE t SET a = 1");
    QString shown;
    // This query shows the notice in a message box instead of raising, and the same Disconnect
    // closes.
    const TOnModal<QMessageBox> look([&](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    query->Disconnect();
    EXPECT_EQ(shown, "QueryODBC: Automatic rollback issued.");
    EXPECT_FALSE(query->Connected());
    EXPECT_EQ(Dm.LiveHandles, 0);
}

// Until a program hands in its screen the library shows nothing: no cursor, no box, and the
// notice goes to the log.
TEST_F(OdbcTest, WithoutAScreenHandedInNothingShows) {
    // Static, because a captureless lambda is needed as a QtMessageHandler.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    SetODBCScreen({});
    auto query = NewQuery<TQryIntODBC>();
    query->SetTransaction(true);
    bool cursor = false;
    query->SetStateListener(
        this, [&](TCustomQueryODBC*, int) { cursor |= QApplication::overrideCursor() != nullptr; });
    bool boxShown = false;
    // Accepts any box that becomes modal, so a box cannot block the test.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxShown = true;
            box->accept();
        }
    });
    query->ExecDirect("UPDATE t SET a = 1");
    query->Disconnect();
    query->RemoveListener(this);
    // The screen and the handler are restored before the checks, so a failing check does not leave
    // them changed for later tests.
    SetODBCScreen({SetWaitCursor, ShowMessage});
    qInstallMessageHandler(previous);
    EXPECT_FALSE(cursor);
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(logged.contains("QueryODBC: Automatic rollback issued."));
    EXPECT_FALSE(query->Connected());
}

TEST_F(OdbcTest, TransIsolation) {
    auto query = NewQuery();
    query->SetTransIsolation(qoRepeatableRead);
    EXPECT_EQ(query->TransIsolation(), qoRepeatableRead);
    query->Connect();
    EXPECT_TRUE(Dm.Called("SQLSetConnectAttr 108=4"));
    // The getter asks the driver each time. A reported 0 reads as qoSerializable, and
    // read-uncommitted reads as qoDirtyRead.
    Dm.TxnIsolation = 0;
    EXPECT_EQ(query->TransIsolation(), qoSerializable);
    Dm.TxnIsolation = SQL_TXN_READ_UNCOMMITTED;
    EXPECT_EQ(query->TransIsolation(), qoDirtyRead);
}

TEST_F(OdbcTest, ListenersHearStatesInOrder) {
    SetTable(0);
    auto query = NewQuery();
    std::vector<int> states;
    query->SetStateListener(this, [&](TCustomQueryODBC*, int state) { states.push_back(state); });
    query->SetSQLText("UPDATE t SET a = 1");
    // Execute connects on its own, so the listener hears states 0 to 3 across the execute and the
    // disconnect.
    query->Execute();
    query->Disconnect();
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3}));
    query->RemoveListener(this);
    // After RemoveListener, connecting adds nothing.
    query->Connect();
    EXPECT_EQ(states.size(), 4u);
}
