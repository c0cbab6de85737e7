#include "tests/e2e/CommProcess.h"

#include "base/Registry.h"
#include "components/grids/MOStringGrid.h"
#include "components/grids/StrSortGrid.h"
#include "dbengine/Database.h"
#include "dbengine/Session.h"
#include "entrance/common/EntranceSession.h"
#include "entrance/common/Unit_Common.h"
#include "entrance/data/DataModule1.h"
#include "entrance/data/DataModule3.h"
#include "entrance/liveviews/Form_EntranceGroupNowView.h"
#include "entrance/liveviews/Form_EntranceGroupNowViewList.h"
#include "entrance/liveviews/Frame_EntranceGroupNowView.h"
#include "entrance/units/Form_EntranceItemSetup.h"
#include "reruzida/AwaitedAnswers.h"
#include "reruzida/CommDriver.h"
#include "reruzida/Requests.h"
#include "storage/Connection.h"
#include "storage/Statement.h"
#include "tests/common/TempFolder.h"
#include "tools/newdata/NewData.h"
#include "tools/unitsim/UnitSimulator.h"
#include "ui/CopyData.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

using namespace entrance;

namespace {

struct TLogRow {
    QString Code;
    int Operation;
    int Result;
    int Unit;
    bool operator==(const TLogRow&) const = default;
};

void PrintTo(const TLogRow& row, std::ostream* os) {
    *os << row.Code.toStdString() << " " << row.Operation << " " << row.Result << " " << row.Unit;
}

// The communication program copied into a fresh data folder, as it is installed, with
// simulated units on COM1 and COM2. The process gets this test's registry and runtime
// folder, so its single-instance lock and request socket are the test's own.
class CommProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", FRuntime.Path().toLocal8Bit());
        qputenv("ZEZODUZU_REGISTRY", FRuntime.File("registry.ini").toLocal8Bit());
        CreateDataFolder(FData.Path());
        const QString built = qEnvironmentVariable("ZZ_BUILD_DIR") + "/reruzida/Reruzida";
        ASSERT_TRUE(QFile::copy(built, FData.File("Reruzida"))) << built.toStdString();
        for (int port : {1, 2}) {
            TUnitSimulator& sim = port == 1 ? FSim1 : FSim2;
            ASSERT_TRUE(sim.OpenPty());
            sim.Start();
            SetRegistry(PortsRegistryKey, "COM" + QString::number(port), sim.SlavePath());
        }
        SetRegistry(AppRegistryKey, "Comm", "1");
    }
    void TearDown() override {
        for (QProcess* process : {&FProgram, &FSecond})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        FSim1.Stop();
        FSim2.Stop();
    }

    static void SetRegistry(const QString& key, const QString& name, const QString& value) {
        TRegistry reg;
        reg.RootKey = HKEY::HKEY_LOCAL_MACHINE;
        reg.OpenKey(key, true);
        reg.WriteString(name, value);
    }
    void Start(QProcess& process) {
        process.setWorkingDirectory(FData.Path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(FData.File("Reruzida"), {});
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    // Started, and its request socket answers.
    void StartProgram() {
        Start(FProgram);
        ASSERT_TRUE(QTest::qWaitFor([] { return FindWindowByCaption(CommCaption); }, 120000));
    }
    // Started at a test's pace, and the three units run.
    void StartWithThreeUnitsRunning() {
        AtTestPace(FProgram);
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return FSim1.IsRunning(1) && FSim1.IsRunning(2) && FSim1.IsRunning(3); }, 20000));
    }
    bool Request(int code, const QByteArray& payload = {}) {
        return SendCopyData(CommCaption, code, "e2e", payload);
    }

    // The rows of this month's log table; none while the table is missing.
    QList<TLogRow> LogRows() const {
        const QString table = QDate::currentDate().toString("'ENTRANCE_LOG'yyyy_MM");
        QList<TLogRow> rows;
        try {
            auto db = SqlConnection::OpenFolder(FData.Path());
            auto query = db->Prepare("SELECT 個人コード, 操作種別, エラー種別, 認証機ID FROM " +
                                     table + " ORDER BY 1");
            while (query->Step())
                rows.append({query->Value(0).toString(), query->Value(1).toInt(),
                             query->Value(2).toInt(), query->Value(3).toInt()});
        } catch (const Exception&) {
        }
        return rows;
    }
    bool WaitForRows(int count) const {
        return QTest::qWaitFor([&] { return LogRows().size() >= count; }, 20000);
    }
    QStringList ErrorLogLines() const {
        QFile file(FData.File("ErrorLog.Log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TempFolder FRuntime;
    TempFolder FData;
    TUnitSimulator FSim1{3};
    TUnitSimulator FSim2{2};
    QProcess FProgram;
    QProcess FSecond;
};

} // namespace

TEST_F(CommProgramTest, RecordsEventsAnswersRequestsAndStopsOnRequest) {
    StartProgram();
    FSim1.AddLogRecord(1, OpFirstEntry, 1, "1234567");
    FSim1.AddLogRecord(3, OpExit, 0, "7654321");
    ASSERT_TRUE(WaitForRows(2));
    EXPECT_EQ(LogRows(), QList<TLogRow>({{"1234567", 11, 1, 1}, {"7654321", 22, 0, 3}}));

    // A removal line without its unit cannot be read: it goes to the error log.
    ASSERT_TRUE(Request(CD_DELETE_USERS, QByteArray("1234567\r\n", 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ErrorLogLines().isEmpty(); }, 10000));
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \S)")
                    .match(ErrorLogLines().first())
                    .hasMatch())
        << ErrorLogLines().first().toStdString();

    // A second start only brings the first copy forward.
    Start(FSecond);
    ASSERT_TRUE(FSecond.waitForFinished(10000));
    EXPECT_EQ(FSecond.exitCode(), 0);
    EXPECT_EQ(FProgram.state(), QProcess::Running);

    // The restart request leaves a running line as it is.
    ASSERT_TRUE(Request(CD_RESTART));
    FSim1.AddLogRecord(2, OpEntry, 1, "1111111");
    ASSERT_TRUE(WaitForRows(3));
    EXPECT_EQ(LogRows()[0], (TLogRow{"1111111", 12, 1, 2}));

    ASSERT_TRUE(Request(CD_TERMINATE));
    ASSERT_TRUE(FProgram.waitForFinished(15000));
    EXPECT_EQ(FProgram.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProgram.exitCode(), 0);
    EXPECT_FALSE(FindWindowByCaption(CommCaption));
}

// The port comes from the registry value "Comm" each time the line is opened.
TEST_F(CommProgramTest, NextStartTakesThePortFromTheRegistry) {
    StartProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FSim1.IsRunning(3); }, 10000));
    ASSERT_TRUE(Request(CD_TERMINATE));
    ASSERT_TRUE(FProgram.waitForFinished(15000));

    SetRegistry(AppRegistryKey, "Comm", "2");
    StartProgram();
    FSim2.AddLogRecord(2, OpLastExit, 1, "2222222");
    ASSERT_TRUE(WaitForRows(1));
    EXPECT_EQ(LogRows(), QList<TLogRow>({{"2222222", 21, 1, 2}}));
    ASSERT_TRUE(Request(CD_TERMINATE));
    EXPECT_TRUE(FProgram.waitForFinished(15000));
}

// The unit list of the management program releases a unit's tamper alarm: the request reaches
// the communication program, which sends TSR to the unit and clears the tamper columns, and
// the list shows the unit usable again.
TEST_F(CommProgramTest, UnitListReleasesATamperAlarm) {
    StartProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FSim1.IsRunning(1); }, 10000));
    FSim1.Tamper(1, true);
    FSim1.Tamper(1, false);
    // Opened and closed again: only then may the alarm be released.
    auto closedAgain = [this] {
        auto db = SqlConnection::OpenFolder(FData.Path());
        auto query = db->Prepare("SELECT タンパー閉 FROM entranceState WHERE 認証機ID=1");
        return query->Step() && query->Value(0).toInt() == 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(closedAgain, 10000));

    TDM1 dm1;
    dm1.DB1->Params.Add("DATABASE NAME=" + FData.File(DatabaseFileName));
    dm1.DB2->Params.Add("PATH=" + FData.Path());
    EntranceSession().DM1 = &dm1;
    EntranceSession().DataPath = FData.File("Zezoduzu");
    EntranceSession().CurrentOperator.Code = 1;
    auto* form = new TfrmEntranceItemSetup;
    auto cell = [form](int col) { return form->StringGridEx1->Cells(col, 1); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(4) == "稼 動 中" && cell(5) == "1"; }, 10000));
    form->StringGridEx1->SetRow(1);
    QTimer answer;
    QStringList texts;
    QObject::connect(&answer, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    answer.start(10);
    form->btnTanpa->click();
    EXPECT_EQ(texts.size(), 1) << "only the question: " << texts.join('|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(5) == "0"; }, 10000));
    const QList<TSimFrame> frames = FSim1.Frames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const TSimFrame& f) {
        return f.Command == TamperResetCommand && f.Destination == 1;
    }));
    delete form;
    EntranceSession().DM1 = nullptr;
    EntranceSession().DataPath.clear();
    EntranceSession().CurrentOperator = {};
    Session().Close();
}

// The room views follow the log the communication program writes: the tiles count a unit's
// entries and exit within the live goal, and the detail lists the entries newest first.
TEST_F(CommProgramTest, RoomTilesFollowTheLog) {
    StartProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FSim1.IsRunning(2); }, 10000));
    {
        auto db = SqlConnection::OpenDatabase(FData.File(DatabaseFileName));
        db->Execute("INSERT INTO M_認証機グループ (認証機グループコード,認証機ID,認証機グループ名) "
                    "VALUES (1,1,'会議室'), (1,2,'会議室')");
    }
    TDM1 dm1;
    TDM3 dm3;
    dm1.DB1->Params.Add("DATABASE NAME=" + FData.File(DatabaseFileName));
    dm1.DB2->Params.Add("PATH=" + FData.Path());
    EntranceSession().DM1 = &dm1;
    EntranceSession().DM3 = &dm3;
    EntranceSession().DataPath = FData.File("Zezoduzu");
    EntranceSession().LocalIPDigits = "127001";
    auto* list = new TfrmEntranceGroupNowViewList(nullptr);
    auto shown = [list] {
        const TframEntranceGroupNowView* tile = list->Tiles().first();
        return QStringList{tile->Ed_LogINs->text(), tile->Ed_LogOUTs->text(),
                           tile->Ed_NowIN->text()}
            .join(' ');
    };
    EXPECT_EQ(shown(), "0 0 0");

    FSim1.AddLogRecord(1, OpFirstEntry, 1, "1234567");
    FSim1.AddLogRecord(2, OpLastExit, 1, "1234567");
    FSim1.AddLogRecord(1, OpEntry, 1, "7654321");
    ASSERT_TRUE(WaitForRows(3));
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    // The goal is 1.5 s; a loaded machine gets more before this fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == "2 1 1"; }, 10000))
        << shown().toStdString();
    std::cout << "room tiles showed the rows " << sinceCommit.elapsed() << " ms after the commit\n";

    list->Tiles().first()->btnLogINs->click();
    ASSERT_TRUE(EntranceSession().frmEntranceGroupNowView);
    EXPECT_EQ(EntranceSession().frmEntranceGroupNowView->LogGrid->Cells(0, 1), "7654321");
    EXPECT_EQ(EntranceSession().frmEntranceGroupNowView->LogGrid->Cells(0, 2), "1234567");
    EXPECT_EQ(EntranceSession().frmEntranceGroupNowView->Ed_INCount->text(), "2");
    delete list;
    EntranceSession().DM1 = nullptr;
    EntranceSession().DM3 = nullptr;
    EntranceSession().DataPath.clear();
    EntranceSession().LocalIPDigits.clear();
    Session().Close();
}

// Killed again and again while records flow, the first time between keeping a record and
// acknowledging it, so that its unit hands it over again, and on a noisy line where each unit
// misses the first ACK of every record: every record ends in the log exactly once. Each wait is
// a bound on a loaded machine, not a pace.
TEST_F(CommProgramTest, NoAcknowledgedRecordIsLostOrDoubledAcrossKills) {
    constexpr int records = 6;
    constexpr int LongWaitMs = 120000;
    for (int unit = 1; unit <= 3; ++unit)
        FSim1.MissFirstAcks(unit);
    QList<TLogRow> expected;
    for (int i = 0; i < records; ++i) {
        const QString code = "50000" + QString::number(i);
        FSim1.AddLogRecord(1 + i % 3, OpFirstEntry, 1, code);
        expected.append({code, 11, 1, 1 + i % 3});
    }
    const auto pending = [&] {
        return FSim1.PendingRecords(1) + FSim1.PendingRecords(2) + FSim1.PendingRecords(3);
    };
    const QString journal = FData.File(reruzida::ReceivedRecordsFile);
    AtTestPace(FProgram);
    const QString strace = QStandardPaths::findExecutable("strace");
    if (!strace.isEmpty()) {
        // Killed as it syncs the first record it keeps: the record is in the file, the unit
        // was never told it was taken.
        FProgram.setWorkingDirectory(FData.Path());
        FProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProgram.start(strace,
                       {"-f", "-qq", "-o", "/dev/null", "-P", journal, "-e", "trace=fdatasync",
                        "-e", "inject=fdatasync:signal=KILL:when=1", FData.File("Reruzida")});
        ASSERT_TRUE(FProgram.waitForFinished(LongWaitMs));
        FSim1.PcClosedLine();
        ASSERT_EQ(pending(), records);
        ASSERT_GT(QFileInfo(journal).size(), 0);
    }
    for (int kill = 0; kill < 3 && pending() > 0; ++kill) {
        StartProgram();
        const int before = pending();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending() < before; }, LongWaitMs));
        FProgram.kill();
        ASSERT_TRUE(FProgram.waitForFinished(LongWaitMs));
        FSim1.PcClosedLine();
    }
    StartProgram();
    // Every record taken, and nothing left in the program's file: all of them handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending() == 0 && QFileInfo(journal).size() == 0; },
                                LongWaitMs))
        << ErrorLogLines().join("\n").toStdString();
    EXPECT_EQ(LogRows(), expected);
    ASSERT_TRUE(Request(CD_TERMINATE));
    EXPECT_TRUE(FProgram.waitForFinished(LongWaitMs));
}

// A thousand removals waiting for unit 1 at the start leave room in the send queue: every unit
// the scan finds gets its run command, and every unit is still read for records every few
// seconds while the removals drain.
using CommRules = CommProgramTest;

TEST_F(CommRules, RemovalsWaitingAtTheStartHoldBackNoRunCommandAndNoPoll) {
    QStringList rows;
    for (int i = 1; i <= 1000; ++i)
        rows << QString("('%1',1,1,1,0)").arg(i, 7, 10, QChar('0'));
    SqlConnection::OpenDatabase(FData.File(DatabaseFileName))
        ->Execute("INSERT INTO M_使用認証機 (個人コード,認証機ID,登録,削除,登録不可) VALUES " +
                  rows.join(','));
    ASSERT_NO_FATAL_FAILURE(StartWithThreeUnitsRunning());

    constexpr int Removals = 60;
    const auto removals = [&] {
        QStringList codes;
        for (const TSimFrame& frame : FSim1.Frames())
            if (frame.Command == RemovalCommand)
                codes << CodeFromField(frame.Parameters);
        return codes;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return removals().size() >= Removals; }, 60000));
    // The scan's run commands go first.
    QStringList commands;
    for (const TSimFrame& frame : FSim1.Frames())
        commands << QString::fromLatin1(frame.Command) + " " + QString::number(frame.Destination);
    EXPECT_LT(commands.lastIndexOf("USR 3"), commands.indexOf("RDR 1"));
    EXPECT_EQ(removals().mid(0, Removals),
              QStringList(rows.mid(0, Removals))
                  .replaceInStrings(QRegularExpression("\\('(\\d+)'.*"), "\\1"));
    QMap<int, qint64> lastPoll, longestGap;
    bool draining = false;
    for (const TSimFrame& frame : FSim1.Frames()) {
        draining = draining || frame.Command == RemovalCommand;
        if (!draining || frame.Command != LogReadCommand)
            continue;
        if (lastPoll.contains(frame.Destination))
            longestGap[frame.Destination] =
                std::max(longestGap[frame.Destination], frame.AtMs - lastPoll[frame.Destination]);
        lastPoll[frame.Destination] = frame.AtMs;
    }
    for (int unit = 1; unit <= 3; ++unit) {
        ASSERT_TRUE(longestGap.contains(unit)) << unit;
        EXPECT_LT(longestGap[unit], 3000) << unit;
    }
}

namespace {

// Rows of M_使用認証機 for the persons `codes` on the unit, marked 削除 when `removing`; the
// unit holds the persons.
void AddUnitRows(TUnitSimulator& sim, const QString& database, int unit, const QStringList& codes,
                 bool removing) {
    QStringList rows;
    for (const QString& code : codes) {
        sim.Hold(unit, code);
        rows << QString("('%1',%2,1,%3,0)").arg(code).arg(unit).arg(removing ? 1 : 0);
    }
    SqlConnection::OpenDatabase(database)->Execute(
        "INSERT INTO M_使用認証機 (個人コード,認証機ID,登録,削除,登録不可) VALUES " +
        rows.join(','));
}

QStringList Codes(const QString& prefix, int count) {
    QStringList codes;
    for (int i = 1; i <= count; ++i)
        codes << prefix + QString("%1").arg(i, 3, 10, QChar('0'));
    return codes;
}

// "unit:rows" of M_使用認証機, by unit.
QStringList RowsByUnit(const QString& database) {
    QStringList rows;
    auto query = SqlConnection::OpenDatabase(database)->Prepare(
        "SELECT 認証機ID, count(*) FROM M_使用認証機 GROUP BY 認証機ID ORDER BY 1");
    while (query->Step())
        rows << query->Value(0).toString() + ":" + query->Value(1).toString();
    return rows;
}

// The removals on the line from `fromMs` on.
QList<TSimFrame> Removals(const TUnitSimulator& sim, qint64 fromMs = 0) {
    QList<TSimFrame> removals;
    for (const TSimFrame& frame : sim.Frames())
        if (frame.Command == RemovalCommand && frame.AtMs >= fromMs)
            removals << frame;
    return removals;
}

QList<int> UnitsOf(const QList<TSimFrame>& frames) {
    QList<int> units;
    for (const TSimFrame& frame : frames)
        units << frame.Destination;
    return units;
}

} // namespace

// Unit 1 falls silent after the scan with 60 removals kept for it: it stays present, and the
// removals asked for units 2 and 3 go out at once all the same, behind no more than one
// share of unit 1's, while unit 1's rows stay until it answers.
TEST_F(CommRules, ASilentUnitHoldsBackNoOtherUnitsRemovals) {
    ASSERT_NO_FATAL_FAILURE(StartWithThreeUnitsRunning());
    FSim1.SetFault(1, TSimFault::Silence, -1);
    const QString database = FData.File(DatabaseFileName);
    AddUnitRows(FSim1, database, 1, Codes("1", 60), true);
    AddUnitRows(FSim1, database, 2, {"2000001"}, false);
    AddUnitRows(FSim1, database, 3, {"3000001"}, false);
    // The request comes as unit 1's removals have begun to go out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Removals(FSim1).isEmpty(); }, 30000));
    const qint64 requested = FSim1.ElapsedMs();
    ASSERT_TRUE(Request(CD_DELETE_USERS, "2000001,2\r\n3000001,3\r\n" + QByteArray(1, '\0')));
    const auto both = [&] {
        const QList<int> units = UnitsOf(Removals(FSim1, requested));
        return units.contains(2) && units.contains(3) ? std::max(units.indexOf(2), units.indexOf(3))
                                                      : -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return both() >= 0; }, 30000))
        << "unit 1's removals meanwhile: " << UnitsOf(Removals(FSim1, requested)).count(1);
    const QList<TSimFrame> removals = Removals(FSim1, requested);
    EXPECT_LE(UnitsOf(removals).mid(0, both()).count(1), reruzida::TAwaitedAnswers::RemovalShare);
    std::cout << "request to the last removal of units 2 and 3: "
              << removals[both()].AtMs - requested << " ms\n";
    // Each row goes with its unit's answer: unit 1's stay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowsByUnit(database) == QStringList{"1:60"}; }, 10000))
        << RowsByUnit(database).join(' ').toStdString();
}

// With every unit answering, the removals kept for three units go out unit by unit in turn.
TEST_F(CommRules, RemovalsForSeveralUnitsGoOutInTurn) {
    ASSERT_NO_FATAL_FAILURE(StartWithThreeUnitsRunning());
    constexpr int Each = 10;
    const QString database = FData.File(DatabaseFileName);
    for (int unit = 1; unit <= 3; ++unit)
        AddUnitRows(FSim1, database, unit, Codes(QString::number(unit), Each), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowsByUnit(database).isEmpty(); }, 60000))
        << RowsByUnit(database).join(' ').toStdString();
    const QList<int> units = UnitsOf(Removals(FSim1));
    ASSERT_EQ(units.size(), 3 * Each);
    EXPECT_EQ(units.mid(0, 3), QList<int>({1, 2, 3}));
    // No unit gets ahead of another by more than its share.
    QMap<int, int> sent;
    int widest = 0;
    for (int unit : units) {
        ++sent[unit];
        const auto [fewest, most] = std::minmax({sent[1], sent[2], sent[3]});
        widest = std::max(widest, most - fewest);
    }
    EXPECT_LE(widest, reruzida::TAwaitedAnswers::RemovalShare)
        << QDebug::toString(units).toStdString();
    for (int unit = 1; unit <= 3; ++unit)
        EXPECT_EQ(FSim1.PersonCount(unit), 0) << unit;
}

// Unit 1 is silent while its removals go out, and answers again while units 2 and 3 still
// have many: what was sent to it meanwhile goes again at once, not after the others' removals.
TEST_F(CommRules, AUnitBackFromSilenceGetsItsRemovalsWhileOthersDrain) {
    ASSERT_NO_FATAL_FAILURE(StartWithThreeUnitsRunning());
    FSim1.SetFault(1, TSimFault::Silence, -1);
    const QString database = FData.File(DatabaseFileName);
    AddUnitRows(FSim1, database, 1, Codes("1", 3), true);
    for (int unit = 2; unit <= 3; ++unit)
        AddUnitRows(FSim1, database, unit, Codes(QString::number(unit), 60), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return UnitsOf(Removals(FSim1)).count(1) >= 3; }, 60000));
    FSim1.SetFault(1, TSimFault::None, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowsByUnit(database).isEmpty(); }, 60000))
        << RowsByUnit(database).join(' ').toStdString();
    const QList<int> units = UnitsOf(Removals(FSim1));
    EXPECT_LT(units.lastIndexOf(1), std::max(units.lastIndexOf(2), units.lastIndexOf(3)))
        << QDebug::toString(units).toStdString();
    EXPECT_EQ(FSim1.PersonCount(1), 0);
}
