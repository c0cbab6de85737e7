#include "protocol/CommRequests.h"
#include "reruzida/CommDriver.h"
#include "storage/Connection.h"
#include "storage/Statement.h"
#include "tools/newdata/NewData.h"
#include "tools/unitsim/UnitSimulator.h"
#include "ui/CopyData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <mutex>

// soak: the communication program (the real Reruzida) on simulated units for minutes, with
// records, registrations and removals flowing, a share of the units' ACKs missed and the
// program killed (SIGKILL) and started again at random moments. At the end it counts what the
// units were acknowledged for against the rows stored, and the removals done against what the
// units still hold, and the enrolments against the images stored; it exits with 1 when a
// record was lost or doubled, a removal was done without the unit's answer, an enrolment's
// image was not stored, or something was still waiting after the run drained.

namespace {

struct TOptions {
    int Units = 32;
    double Minutes = 10;
    double MissShare = 0.10;
    int Kills = 5;
    quint32 Seed = 1;
    QString Program;
    // The program's protocol step in ms; 0 leaves its own pace.
    int StepMs = 0;
    int DrainMinutes = 5;
};

// Persons each unit holds at the start, for the removals to take away.
constexpr int HeldPerUnit = 8;
// The mean pauses between the events the units see (ms).
constexpr int RecordEveryMs = 1000;
constexpr int EnrolmentEveryMs = 20000;
constexpr int RemovalEveryMs = 5000;

struct TRemoval {
    int Unit;
    QString Code;
};

class TSoak {
public:
    explicit TSoak(const TOptions& options)
        : FOptions(options), FRandom(options.Seed), FSim(options.Units) {}
    int Run();

private:
    bool Prepare();
    bool StartProgram();
    void KillProgram();
    void StopProgram();
    void Flow(qint64 at);
    void AddRecord();
    void Enrol();
    void Remove();
    bool Drained();
    int ImagesStored(SqlConnection& database) const;
    int Report();
    std::unique_ptr<SqlConnection> Database() const;
    qint64 Next(int meanMs) { return FRandom.bounded(2 * meanMs) + 1; }

    const TOptions FOptions;
    QRandomGenerator FRandom;
    TUnitSimulator FSim;
    QTemporaryDir FFolder;
    QProcess FProgram;
    qint64 FNextRecord = 0, FNextEnrolment = 0, FNextRemoval = 0;
    QList<qint64> FKillAt;
    qint64 FRestartAt = -1;
    QList<qint64> FKilled;
    QStringList FRecords;
    QStringList FEnrolled;
    QList<TRemoval> FHeld;
    QList<TRemoval> FRemovals;
    // Image reads (RRR) the units saw, by person.
    std::mutex FReadsLock;
    QMap<QString, int> FReads;
};

int TSoak::Run() {
    if (!Prepare())
        return 2;
    std::printf("soak: %d units, %g min, %g %% of ACKs missed, %d kills, seed %u; data in %s\n",
                FOptions.Units, FOptions.Minutes, FOptions.MissShare * 100, FOptions.Kills,
                FOptions.Seed, qPrintable(FFolder.path()));
    std::fflush(stdout);
    if (!StartProgram())
        return 2;
    const qint64 runMs = qint64(FOptions.Minutes * 60000);
    for (int i = 0; i < FOptions.Kills; ++i)
        FKillAt << runMs / 10 + FRandom.bounded(qMax<qint64>(runMs * 8 / 10, 1));
    std::sort(FKillAt.begin(), FKillAt.end());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < runMs) {
        Flow(clock.elapsed());
        if (FRestartAt < 0 && !FKillAt.isEmpty() && clock.elapsed() >= FKillAt.first()) {
            FKillAt.removeFirst();
            FKilled << clock.elapsed();
            KillProgram();
            FRestartAt = clock.elapsed() + 1000 + FRandom.bounded(2000);
        }
        if (FRestartAt >= 0 && clock.elapsed() >= FRestartAt) {
            FRestartAt = -1;
            if (!StartProgram())
                return 2;
        }
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    if (FRestartAt >= 0 && !StartProgram())
        return 2;
    QElapsedTimer drain;
    drain.start();
    while (!Drained() && drain.elapsed() < FOptions.DrainMinutes * 60000)
        QThread::msleep(1000);
    StopProgram();
    return Report();
}

bool TSoak::Prepare() {
    if (!FSim.OpenPty() || !FFolder.isValid()) {
        std::fprintf(stderr, "soak: no pseudo-terminal or temporary folder\n");
        return false;
    }
    const QString program = FFolder.filePath("Reruzida");
    try {
        CreateDataFolder(FFolder.path());
    } catch (const Exception& e) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(e.Message()));
        return false;
    }
    if (!QFile::copy(FOptions.Program, program)) {
        std::fprintf(stderr, "soak: cannot copy %s\n", qPrintable(FOptions.Program));
        return false;
    }
    QStringList persons, rows;
    for (int unit = 1; unit <= FOptions.Units; ++unit)
        for (int i = 0; i < HeldPerUnit; ++i) {
            const QString code = QString("h%1%2").arg(unit, 2, 10, QChar('0')).arg(i);
            FSim.Hold(unit, code);
            FHeld << TRemoval{unit, code};
            persons << "('" + code + "')";
            rows << QString("('%1', %2, 1, 0, 0)").arg(code).arg(unit);
        }
    const auto database = Database();
    database->Execute("INSERT INTO M_個人情報 (個人コード) VALUES " + persons.join(','));
    database->Execute(
        "INSERT INTO M_使用認証機 (個人コード, 認証機ID, 登録, 削除, 登録不可) VALUES " +
        rows.join(','));
    UseUnitsOnCom1(FSim);
    FSim.MissAckShare(FOptions.MissShare, FOptions.Seed);
    FSim.OnFrame = [this](const TSimFrame& frame) {
        if (frame.Command != ImageReadCommand)
            return;
        std::lock_guard lock(FReadsLock);
        ++FReads[CodeFromField(frame.Parameters)];
    };
    FSim.Start();
    return true;
}

bool TSoak::StartProgram() {
    FProgram.setWorkingDirectory(FFolder.path());
    FProgram.setStandardOutputFile(FFolder.filePath("Reruzida.out"), QIODevice::Append);
    FProgram.setStandardErrorFile(FFolder.filePath("Reruzida.out"), QIODevice::Append);
    FProgram.start(FFolder.filePath("Reruzida"), {});
    QElapsedTimer waiting;
    waiting.start();
    FProgram.waitForStarted(10000);
    while (FProgram.state() == QProcess::Running && waiting.elapsed() < 60000) {
        if (FindWindowByCaption(CommCaption))
            return true;
        QThread::msleep(100);
    }
    std::fprintf(stderr, "soak: the program did not start (see %s)\n",
                 qPrintable(FFolder.filePath("Reruzida.out")));
    return false;
}

// As a crash or a pulled plug would: no chance to finish anything.
void TSoak::KillProgram() {
    FProgram.kill();
    FProgram.waitForFinished(10000);
    FSim.PcClosedLine();
}

void TSoak::StopProgram() {
    SendCopyData(CommCaption, CD_TERMINATE, "soak", {});
    if (!FProgram.waitForFinished(30000))
        KillProgram();
}

// The events due by `at` ms into the run.
void TSoak::Flow(qint64 at) {
    FSim.ClearFrames();
    for (; FNextRecord <= at; FNextRecord += Next(RecordEveryMs))
        AddRecord();
    try {
        for (; FNextEnrolment <= at; FNextEnrolment += Next(EnrolmentEveryMs))
            Enrol();
        for (; FNextRemoval <= at; FNextRemoval += Next(RemovalEveryMs))
            Remove();
    } catch (const Exception& e) {
        // The program held the database longer than a statement waits: the event comes at the
        // next pass.
        std::fprintf(stderr, "soak: %s\n", qPrintable(e.Message()));
    }
}

// An entry or exit with a person code of its own, so that every row tells its record.
void TSoak::AddRecord() {
    static const int operations[] = {OpFirstEntry, OpEntry, OpLastExit, OpExit};
    const QString code = QString("r%1").arg(FRecords.size() + 1, 6, 10, QChar('0'));
    FRecords << code;
    FSim.AddLogRecord(FRandom.bounded(FOptions.Units) + 1, operations[FRandom.bounded(4)], 1, code);
}

// A new person assigned to three units enrols at the first: the program reads the image from
// it and sends it to the other two.
void TSoak::Enrol() {
    const QString code = QString("e%1").arg(FEnrolled.size() + 1, 5, 10, QChar('0'));
    QList<int> units;
    while (units.size() < qMin(3, FOptions.Units)) {
        const int unit = FRandom.bounded(FOptions.Units) + 1;
        if (!units.contains(unit))
            units << unit;
    }
    QStringList rows;
    for (const int unit : units)
        rows << QString("('%1', %2, 0, 0, 0)").arg(code).arg(unit);
    Database()->Execute(
        "INSERT INTO M_使用認証機 (個人コード, 認証機ID, 登録, 削除, 登録不可) VALUES " +
        rows.join(','));
    FEnrolled << code;
    FSim.Enrol(units.first(), code);
}

// A person a unit holds is taken off it as the management program does: the row marked, then
// the request (which goes nowhere while the program is down; the mark carries it).
void TSoak::Remove() {
    if (FHeld.isEmpty())
        return;
    const qsizetype chosen = FRandom.bounded(FHeld.size());
    const TRemoval removal = FHeld[chosen];
    Database()->Execute(QString("UPDATE M_使用認証機 SET 削除=True WHERE 個人コード='%1' AND "
                                "認証機ID=%2")
                            .arg(removal.Code)
                            .arg(removal.Unit));
    FHeld.removeAt(chosen);
    FRemovals << removal;
    SendCopyData(CommCaption, CD_DELETE_USERS, "soak",
                 CodeUnitLine(removal.Code, removal.Unit).toLatin1() + "\r\n" + '\0');
}

std::unique_ptr<SqlConnection> TSoak::Database() const {
    return SqlConnection::OpenDatabase(FFolder.filePath(DatabaseFileName));
}

// Every record taken by the program, every removal answered and every enrolment's image
// stored.
bool TSoak::Drained() {
    for (int unit = 1; unit <= FOptions.Units; ++unit)
        if (FSim.PendingRecords(unit) > 0)
            return false;
    try {
        // A statement goes back to its connection when it ends: the connection outlives it.
        const auto database = Database();
        auto marked = database->Prepare("SELECT count(*) FROM M_使用認証機 WHERE 削除");
        return marked->Step() && marked->Value(0).toInt() == 0 &&
               ImagesStored(*database) == FEnrolled.size();
    } catch (const Exception&) {
        return false;
    }
}

// The enrolled persons whose image is in M_個人情報.
int TSoak::ImagesStored(SqlConnection& database) const {
    int stored = 0;
    for (const QString& code : FEnrolled) {
        auto image = database.Prepare("SELECT count(*) FROM M_個人情報 WHERE 個人コード='" + code +
                                      "' AND 認証画像 IS NOT NULL");
        stored += image->Step() && image->Value(0).toInt() == 1;
    }
    return stored;
}

int TSoak::Report() {
    // Rows by person code in every month table.
    QMap<QString, int> stored;
    const auto tables = SqlConnection::OpenFolder(FFolder.path());
    for (const QString& file : QDir(FFolder.path()).entryList({"ENTRANCE_LOG*.DB"}, QDir::Files)) {
        auto rows = tables->Prepare("SELECT 個人コード, count(*) FROM " + file.chopped(3) +
                                    " GROUP BY 個人コード");
        while (rows->Step())
            stored[rows->Value(0).toString()] += rows->Value(1).toInt();
    }
    int pending = 0;
    for (int unit = 1; unit <= FOptions.Units; ++unit)
        pending += FSim.PendingRecords(unit);
    int rows = 0, missing = 0, doubled = 0;
    for (const QString& code : FRecords) {
        rows += stored.value(code);
        missing += stored.value(code) == 0;
        doubled += stored.value(code) > 1;
    }
    const int acknowledged = int(FRecords.size()) - pending;
    const int lost = qMax(0, missing - pending);
    int done = 0, withoutAnswer = 0;
    const auto database = Database();
    for (const TRemoval& removal : FRemovals) {
        auto row = database->Prepare(QString("SELECT count(*) FROM M_使用認証機 WHERE 個人コード="
                                             "'%1' AND 認証機ID=%2")
                                         .arg(removal.Code)
                                         .arg(removal.Unit));
        if (!row->Step() || row->Value(0).toInt() != 0)
            continue;
        ++done;
        withoutAnswer += FSim.HasPerson(removal.Unit, removal.Code);
    }
    const int images = ImagesStored(*database);
    int readTwice = 0;
    for (const QString& code : FEnrolled) {
        std::lock_guard lock(FReadsLock);
        readTwice += FReads.value(code) > 1;
    }
    QStringList kills;
    for (const qint64 at : FKilled)
        kills << QString::number(at / 1000) + " s";
    std::printf("kills at: %s\n", qPrintable(kills.join(", ")));
    std::printf("records: %lld made, %d acknowledged, %d rows stored, %d lost, %d doubled, "
                "%d still with the units\n",
                qint64(FRecords.size()), acknowledged, rows, lost, doubled, pending);
    std::printf("removals: %lld asked, %d done, %d done without the unit's answer, %d waiting\n",
                qint64(FRemovals.size()), done, withoutAnswer, int(FRemovals.size()) - done);
    std::printf("enrolments: %lld, %d images stored, %d read more than once\n",
                qint64(FEnrolled.size()), images, readTwice);
    const bool right = lost == 0 && doubled == 0 && pending == 0 && withoutAnswer == 0 &&
                       done == FRemovals.size() && images == FEnrolled.size();
    // What went wrong stays to be looked at.
    FFolder.setAutoRemove(right);
    std::printf("%s\n", right ? "soak: right" : "soak: WRONG (the data folder is kept)");
    return right ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The program of the run keeps its settings, lock and sockets apart from any other.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("ZEZODUZU_REGISTRY", (runtime.path() + "/registry.ini").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The communication program on simulated units for minutes, killed now and then; "
        "counts the records acknowledged, stored, lost and doubled, and the removals done "
        "without the unit's answer.");
    parser.addHelpOption();
    parser.addOption({"units", "Simulated units 1..N (default 32).", "N", "32"});
    parser.addOption({"minutes", "Minutes of events (default 10).", "M", "10"});
    parser.addOption({"miss-acks", "Percent of the units' ACKs missed (default 10).", "P", "10"});
    parser.addOption({"kills", "Kills of the program at random moments (default 5).", "K", "5"});
    parser.addOption({"seed", "Seed of the random choices (default 1).", "S", "1"});
    parser.addOption(
        {"program", "The communication program to run (default: this build's).", "path"});
    parser.addOption(
        {"step-ms", "The program's protocol step in ms, 1 to 100 (default its own).", "ms", "0"});
    parser.process(app);
    TOptions options;
    options.Units = qBound(1, parser.value("units").toInt(), MaxUnitId);
    options.Minutes = parser.value("minutes").toDouble();
    options.MissShare = qBound(0.0, parser.value("miss-acks").toDouble() / 100, 1.0);
    options.Kills = qMax(0, parser.value("kills").toInt());
    options.Seed = parser.value("seed").toUInt();
    options.StepMs = parser.value("step-ms").toInt();
    options.Program = parser.isSet("program")
                          ? parser.value("program")
                          : QCoreApplication::applicationDirPath() + "/../../reruzida/Reruzida";
    if (options.StepMs > 0)
        qputenv(reruzida::TestStepTimeVariable, QByteArray::number(options.StepMs));
    try {
        return TSoak(options).Run();
    } catch (const Exception& e) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(e.Message()));
        return 2;
    }
}
