#include "CommProcess.h"
#include "storage/Connection.h"
#include "storage/Statement.h"
#include "tools/newdata/NewData.h"
#include "tools/unitsim/UnitSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

// Removals measured by hand with the communication program at its own pace and three simulated
// units on the line. Run where no other copy of the program uses its ports (for example under
// `unshare -rn`):
// - `removal_benchmark [n]`: n removals (1000 when none is given) wait for unit 1 at the start:
//   when each unit gets its run command, how long the removals take, and how often each unit
//   is read for records meanwhile;
// - `removal_benchmark silent`: unit 1 falls silent after the scan with 60 removals kept for it;
//   as they go out, ten persons each are removed from units 2 and 3: how long from the request
//   to their last removals.

namespace {

constexpr int Units = 3;

// The removals still kept; -1 while the file cannot be read.
int CountRows(const QString& database) {
    try {
        const auto connection = SqlConnection::OpenDatabase(database);
        auto statement = connection->Prepare("SELECT count(*) FROM M_使用認証機 WHERE 削除");
        return statement->Step() ? statement->Value(0).toInt() : -1;
    } catch (const Exception&) {
        return -1;
    }
}

qint64 Median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

// Rows of M_使用認証機 for `count` persons on the unit, codes from `first` on, marked 削除 when
// `removing`; the unit holds them.
QStringList AddRows(TUnitSimulator& sim, const QString& database, int unit, int first, int count,
                    bool removing) {
    QStringList codes, rows;
    for (int i = first; i < first + count; ++i) {
        codes << QString("%1").arg(i, 7, 10, QChar('0'));
        sim.Hold(unit, codes.last());
        rows << QString("('%1',%2,1,%3,0)").arg(codes.last()).arg(unit).arg(removing ? 1 : 0);
    }
    SqlConnection::OpenDatabase(database)->Execute(
        "INSERT INTO M_使用認証機 (個人コード,認証機ID,登録,削除,登録不可) VALUES " +
        rows.join(','));
    return codes;
}

// The removals sent to the unit from `fromMs` to `toMs`.
QList<qint64> RemovalTimes(const TUnitSimulator& sim, int unit, qint64 fromMs,
                           qint64 toMs = INT64_MAX) {
    QList<qint64> times;
    for (const TSimFrame& frame : sim.Frames())
        if (frame.Command == RemovalCommand && frame.Destination == unit && frame.AtMs >= fromMs &&
            frame.AtMs <= toMs)
            times << frame.AtMs;
    return times;
}

void ReportStartRemovals(const TUnitSimulator& sim, int removals, qint64 drained) {
    const QList<TSimFrame> frames = sim.Frames();
    QMap<int, qint64> running, lastPoll, longestGap;
    qint64 firstRemoval = -1, lastRemoval = -1;
    for (const TSimFrame& frame : frames) {
        if (frame.Command == RunCommand && !running.contains(frame.Destination))
            running[frame.Destination] = frame.AtMs;
        if (frame.Command == RemovalCommand) {
            firstRemoval = firstRemoval < 0 ? frame.AtMs : firstRemoval;
            lastRemoval = frame.AtMs;
        }
    }
    QMap<int, QList<qint64>> gaps;
    for (const TSimFrame& frame : frames) {
        const int unit = frame.Destination;
        if (frame.Command != LogReadCommand || frame.AtMs < firstRemoval ||
            frame.AtMs > lastRemoval)
            continue;
        if (lastPoll.contains(unit)) {
            gaps[unit] << frame.AtMs - lastPoll[unit];
            longestGap[unit] = std::max(longestGap[unit], gaps[unit].last());
        }
        lastPoll[unit] = frame.AtMs;
    }
    std::printf("%d removals for unit 1, %d units on the line\n", removals, Units);
    for (int unit = 1; unit <= Units; ++unit)
        std::printf("unit %d: run command %s; polled while removals drain every %lld ms (median), "
                    "longest %lld ms\n",
                    unit,
                    running.contains(unit)
                        ? qPrintable(QString::number(running[unit] - firstRemoval) +
                                     " ms after the first removal")
                        : "never",
                    Median(gaps[unit]), longestGap.value(unit, -1));
    std::printf("removals sent over %lld ms, %.0f ms a removal; all confirmed %lld ms after the "
                "program's window came up\n",
                lastRemoval - firstRemoval, double(lastRemoval - firstRemoval) / removals, drained);
}

// Unit 1 falls silent with 60 removals kept for it; as they go out, ten persons each are
// removed from units 2 and 3. False when the line does not come up as it should.
bool MeasureSilentUnit(TUnitSimulator& sim, const QString& database) {
    if (!QTest::qWaitFor([&] { return sim.IsRunning(1) && sim.IsRunning(2) && sim.IsRunning(3); },
                         30000))
        return false;
    sim.SetFault(1, TSimFault::Silence, -1);
    AddRows(sim, database, 1, 1, 60, true);
    QByteArray request;
    for (int unit = 2; unit <= 3; ++unit)
        for (const QString& code : AddRows(sim, database, unit, unit * 1000, 10, false))
            request += code.toLatin1() + "," + QByteArray::number(unit) + "\r\n";
    if (!QTest::qWaitFor([&] { return !RemovalTimes(sim, 1, 0).isEmpty(); }, 60000))
        return false;
    const qint64 requested = sim.ElapsedMs();
    SendCopyData(CommCaption, CD_DELETE_USERS, "benchmark", request + '\0');
    (void)QTest::qWaitFor([&] { return sim.PersonCount(2) + sim.PersonCount(3) == 0; }, 120000);
    const QList<qint64> unit2 = RemovalTimes(sim, 2, requested);
    const QList<qint64> unit3 = RemovalTimes(sim, 3, requested);
    const qint64 last =
        std::max(unit2.value(unit2.size() - 1, -1), unit3.value(unit3.size() - 1, -1));
    std::printf("unit 1 silent with 60 removals; 10 removals each for units 2 and 3 asked\n"
                "request to the last removal of unit 2: %lld ms, of unit 3: %lld ms "
                "(-1: none in 120 s); removals sent to unit 1 meanwhile: %lld\n",
                unit2.isEmpty() ? -1 : unit2.last() - requested,
                unit3.isEmpty() ? -1 : unit3.last() - requested,
                qint64(RemovalTimes(sim, 1, requested, last < 0 ? INT64_MAX : last).size()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir runtime, folder;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("ZEZODUZU_REGISTRY", (runtime.path() + "/registry.ini").toLocal8Bit());
    QApplication app(argc, argv);
    const bool silent = argc > 1 && QString(argv[1]) == "silent";
    const int removals = argc > 1 && !silent ? QString(argv[1]).toInt() : 1000;
    // Where StartCommProgram finds the program.
    if (qEnvironmentVariableIsEmpty("ZZ_BUILD_DIR"))
        qputenv("ZZ_BUILD_DIR", (QCoreApplication::applicationDirPath() + "/../..").toLocal8Bit());
    const QDir data(folder.path());
    CreateDataFolder(data.path());
    const QString database = data.filePath(DatabaseFileName);
    TUnitSimulator sim(Units);
    if (!sim.OpenPty())
        return 1;
    sim.Start();
    UseUnitsOnCom1(sim);
    if (!silent)
        AddRows(sim, database, 1, 1, removals, true);

    QProcess comm;
    if (!StartCommProgram(comm, data.path(), 30000))
        return 1;
    QElapsedTimer clock;
    clock.start();
    if (silent) {
        if (!MeasureSilentUnit(sim, database))
            return 1;
    } else {
        while (CountRows(database) != 0 && clock.elapsed() < 3600000)
            QTest::qWait(500);
        if (CountRows(database) != 0)
            std::fprintf(stderr, "removals left: %d\n", CountRows(database));
    }
    const qint64 drained = clock.elapsed();
    SendCopyData(CommCaption, CD_TERMINATE, "benchmark", {});
    comm.waitForFinished(20000);
    sim.Stop();
    if (!silent)
        ReportStartRemovals(sim, removals, drained);
    return 0;
}
