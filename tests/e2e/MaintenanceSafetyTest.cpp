#include "CommProcess.h"
#include "tests/common/FileAttribute.h"
#include "tests/entrance/LogInFixture.h"

#include "storage/StagedSet.h"

#include <QProcess>
#include <unistd.h>

using namespace entrance;

namespace {

constexpr int WaitMs = 20000;

// Both programs on one data folder that a restore left marked: the communication program as a
// process, the management program's login in this process.
class MaintenanceSafety : public LogInFixture {
protected:
    QProcess Comm;

    void TearDown() override {
        StopComm();
        LogInFixture::TearDown();
    }
    // The live database holds the department "old"; the staged one, as `stage` makes it from
    // the live file, is marked to go in place.
    void MarkStagedDatabase(
        const std::function<bool(const QString& live, const QString& staged)>& stage) {
        Run(Temp.Path(), "INSERT INTO M_部門 (部門コード,部門名) VALUES (1,'old')");
        ASSERT_TRUE(QDir().mkpath(Temp.File("Restore")));
        ASSERT_TRUE(stage(Mdb(), Temp.File("Restore/VODURAVIRIVE.MDB")));
        QFile mark(Temp.File("Restore/.ready"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }
    QString Mdb() const { return Temp.File("VODURAVIRIVE.MDB"); }
    // The communication program started on the folder: true once its window is there.
    bool StartComm() { return StartCommProgram(Comm, Temp.Path(), WaitMs); }
    void StopComm() {
        if (FindWindowByCaption(CommCaption))
            SendCopyData(CommCaption, CD_TERMINATE, "e2e", {});
        if (Comm.state() != QProcess::NotRunning && !Comm.waitForFinished(WaitMs))
            Comm.kill();
        Comm.waitForFinished(5000);
    }
    // The times the communication program wrote `text` into its error log, which writes each
    // message on one line.
    int Logged(QString text) const {
        return ReadFile(Temp.File("ErrorLog.Log")).count(text.replace('\n', ' '));
    }
    bool LogIn() {
        const auto login = NewLogIn();
        return Attempt(*login, login->PCList().first(), "管理者", "abc", "abc");
    }
};

} // namespace

// The live database made immutable (chattr +i) after its restore was marked: each program, at
// its start, says in Japanese which file stays and why; once the attribute is off, the
// communication program's start finishes the restore and the login goes on.
TEST_F(MaintenanceSafety, BothProgramsNameAnImmutableFileAndStartOnceItIsCleared) {
    MarkStagedDatabase([](const QString& live, const QString& staged) {
        if (!QFile::copy(live, staged))
            return false;
        SqlConnection::OpenDatabase(staged)->Execute("UPDATE M_部門 SET 部門名='new'");
        return true;
    });
    TFileAttribute immutable(Mdb(), 'i');
    if (!immutable.Failure().isEmpty())
        GTEST_SKIP() << "chattr +i: " << immutable.Failure().toStdString();
    const QString blocked =
        Mdb() + " を置き換えられませんでした（ファイルに変更禁止の属性が付いています）。\n"
                "管理者の権限で chattr -i -a を実行して、その属性を外してください。";

    ASSERT_TRUE(StartComm());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Logged(blocked) > 0; }, WaitMs))
        << ReadFile(Temp.File("ErrorLog.Log")).toStdString();
    EXPECT_FALSE(LogIn());
    EXPECT_EQ(
        Messages,
        QStringList{"リストアが完了していないため、データを開けませんでした。\n" + blocked +
                    "\nその後もう一度操作すると、残りのファイルを置き換えてデータを開きます。"});
    StopComm();

    ASSERT_TRUE(immutable.Clear());
    const int before = Logged(blocked);
    ASSERT_TRUE(StartComm());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !StagedSet::IsMarked(Temp.Path()); }, WaitMs));
    EXPECT_TRUE(LogIn());
    EXPECT_EQ(Column(Temp.Path(), "SELECT 部門名 FROM M_部門"), QStringList{"new"});
    EXPECT_EQ(Logged(blocked), before);
}

// A staged database that is a hard link of the live one (made by hand, as cp -al makes it):
// the communication program starts without an abort and finishes the restore, with the
// database as it was; the login goes on.
TEST_F(MaintenanceSafety, BothProgramsStartOverAStagedLinkOfTheLiveFile) {
    MarkStagedDatabase([](const QString& live, const QString& staged) {
        return ::link(QFile::encodeName(live), QFile::encodeName(staged)) == 0;
    });

    ASSERT_TRUE(StartComm());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !StagedSet::IsMarked(Temp.Path()); }, WaitMs));
    EXPECT_EQ(Comm.state(), QProcess::Running);
    EXPECT_TRUE(LogIn()) << Messages.join('\n').toStdString();
    EXPECT_EQ(Column(Temp.Path(), "SELECT 部門名 FROM M_部門"), QStringList{"old"});
    EXPECT_FALSE(QFileInfo::exists(Temp.File("Restore")));
    EXPECT_EQ(Logged("リストア"), 0);
}
