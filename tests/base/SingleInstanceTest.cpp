#include "base/SingleInstance.h"
#include "tests/common/LockFileFate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int WaitMs = 15000;

QString LockPath(const QString& mutexName) {
    return TSingleInstance::SocketName(mutexName) + ".lock";
}

// A copy of a program that runs one copy at a time (tests/base/instancecopy), as a process.
class TCopy {
public:
    ~TCopy() { Kill(); }

    // `pauseMs` holds the copy between opening or creating its lock file and locking it;
    // `folder`, when given, is held by the copy too.
    void Start(const QString& mutexName, int pauseMs = 0, const QString& folder = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(TSingleInstance::TestLockPauseVariable, QString::number(pauseMs));
        FProcess.setProcessEnvironment(environment);
        QStringList arguments{mutexName};
        if (!folder.isEmpty())
            arguments << folder;
        FProcess.start(qEnvironmentVariable("ZZ_BUILD_DIR") + "/tests/base/instance_copy",
                       arguments);
        ASSERT_TRUE(FProcess.waitForStarted(WaitMs));
    }
    // It holds the lock and runs.
    bool Runs() {
        FOutput += FProcess.readAllStandardOutput();
        return FProcess.state() == QProcess::Running && FOutput.contains("running");
    }
    // It ended as a copy that may not run does, saying why.
    bool EndedAsSecond() {
        FProcess.waitForFinished(0);
        return FProcess.state() == QProcess::NotRunning &&
               FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 1 &&
               Errors().contains("終了しました");
    }
    bool Ended() { return FProcess.state() == QProcess::NotRunning; }
    // What it said on standard error so far.
    QString Errors() {
        FErrors += FProcess.readAllStandardError();
        return QString::fromUtf8(FErrors);
    }
    qint64 Pid() const { return FProcess.processId(); }
    // Killed: it leaves its lock file and its socket behind.
    void Kill() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.kill();
        FProcess.waitForFinished(WaitMs);
    }

private:
    QProcess FProcess;
    QByteArray FOutput, FErrors;
};

// Waits until one of the two copies runs and the other has ended; the one that runs.
TCopy* OneRuns(TCopy& a, TCopy& b) {
    TCopy* running = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            running = a.Ended() && b.Runs() ? &b : b.Ended() && a.Runs() ? &a : nullptr;
            return running != nullptr;
        },
        WaitMs);
    return running;
}

} // namespace

TEST(SingleInstance, SecondCopyAsksTheFirstToShowItself) {
    TSingleInstance first("hMutexZentoria");
    int activations = 0;
    first.OnActivate = [&] { ++activations; };
    ASSERT_TRUE(first.Acquire());

    TSingleInstance second("hMutexZentoria");
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.OtherCopyAnswered());
    QElapsedTimer t;
    t.start();
    while (activations == 0 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);

    TSingleInstance other("dIradoRorudiviVerovi"); // another program's name is free
    EXPECT_TRUE(other.Acquire());
}

// A first copy stalls between making its lock file and locking it, so long that the empty file
// looks like one a copy killed while starting left behind; a second copy starts meanwhile.
// Exactly one of them runs, and the socket that brings it forward is still there once the
// other has ended.
TEST(SingleInstance, ACopyStalledBeforeItsLockAndASecondStartRunOnlyOne) {
    TCopy first, second;
    first.Start("Stalled", 2000);
    ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(LockPath("Stalled")); }, WaitMs));
    QFile lock(LockPath("Stalled"));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    second.Start("Stalled");
    TCopy* running = OneRuns(first, second);
    ASSERT_NE(running, nullptr) << "first " << first.Runs() << ", second " << second.Runs();
    EXPECT_TRUE((running == &first ? second : first).EndedAsSecond());
    EXPECT_EQ(TSingleInstance::RunningCopy("Stalled"), running->Pid());
    TSingleInstance third("Stalled");
    EXPECT_FALSE(third.Acquire());
    EXPECT_TRUE(third.OtherCopyAnswered()) << third.EndReason().toStdString();
}

// A copy killed leaves its lock file and socket behind; two copies started at once over them
// run one, fifty times over.
TEST(SingleInstance, FiftyStartsOverADeadCopysLockRunOneEachTime) {
    auto running = std::make_unique<TCopy>();
    running->Start("Restarted");
    ASSERT_TRUE(QTest::qWaitFor([&] { return running->Runs(); }, WaitMs));
    for (int round = 0; round < 50; ++round) {
        running->Kill();
        ASSERT_TRUE(QFile::exists(LockPath("Restarted")));
        EXPECT_EQ(TSingleInstance::RunningCopy("Restarted"), 0) << round;
        auto a = std::make_unique<TCopy>();
        auto b = std::make_unique<TCopy>();
        a->Start("Restarted");
        b->Start("Restarted");
        TCopy* next = OneRuns(*a, *b);
        ASSERT_NE(next, nullptr) << "round " << round;
        EXPECT_TRUE((next == a.get() ? *b : *a).EndedAsSecond()) << round;
        running = next == a.get() ? std::move(a) : std::move(b);
    }
}

// A copy that holds the lock and does not answer (starting, or hung) keeps it: a later start
// ends and says so, and runs once the lock is let go.
TEST(SingleInstance, ACopyThatHoldsTheLockWithoutAnsweringKeepsIt) {
    const int held = ::open(QFile::encodeName(LockPath("Silent")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    TSingleInstance next("Silent");
    EXPECT_FALSE(next.Acquire());
    EXPECT_FALSE(next.OtherCopyAnswered());
    EXPECT_EQ(next.EndReason(), "別のプログラムが起動中のため終了しました");
    ::close(held);
    EXPECT_TRUE(next.Acquire()) << next.EndReason().toStdString();
    EXPECT_EQ(TSingleInstance::RunningCopy("Silent"), QCoreApplication::applicationPid());
}

// Something at the socket's name that is no socket keeps the copy that holds the lock from
// listening: it still runs, alone, and says that a later start cannot bring it forward.
TEST(SingleInstance, ACopyThatCannotListenRunsAloneAndSaysSo) {
    ASSERT_TRUE(QDir().mkpath(TSingleInstance::SocketName("Unheard")));
    TCopy first, second;
    first.Start("Unheard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Runs(); }, WaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return first.Errors().contains(TSingleInstance::SocketName("Unheard")); }, WaitMs));
    second.Start("Unheard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.Ended(); }, WaitMs));
    EXPECT_TRUE(second.EndedAsSecond());
    EXPECT_TRUE(first.Runs());
}

// A copy that holds its folder keeps out every later copy on that folder whatever becomes of its
// lock file in the runtime folder: replaced (the later copy asks it to show itself), or gone
// with its socket, as when the runtime folder is emptied (the later copy ends all the same).
// Once it has ended, the next copy runs.
TEST(SingleInstance, AHeldFolderKeepsASecondCopyOutWhenTheLockFileGoes) {
    QTemporaryDir data;
    TCopy first;
    first.Start("Held", 0, data.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Runs(); }, WaitMs));
    for (const TLockFileFate& c : LockFileFates) {
        ASSERT_TRUE(Befall(c, "Held")) << c.Name;
        TCopy later;
        later.Start("Held", 0, data.path());
        EXPECT_TRUE(QTest::qWaitFor([&] { return later.Ended(); }, WaitMs)) << c.Name;
        EXPECT_TRUE(later.EndedAsSecond()) << c.Name;
        EXPECT_TRUE(later.Errors().contains(c.Said)) << c.Name << later.Errors().toStdString();
        EXPECT_TRUE(first.Runs()) << c.Name;
    }
    first.Kill();
    TCopy next;
    next.Start("Held", 0, data.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.Runs(); }, WaitMs));
}
