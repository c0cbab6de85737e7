/*
 * Simulates a line of numbered units for tests. It opens a pseudo-terminal or a serial device, and
 * the thread that Start begins polls that line, feeds each byte to a frame reader and answers each
 * frame addressed to a known unit. Replies and timed actions wait in FDue, a time-ordered queue
 * that runs on the same thread, so delays, split replies and faults all play out there. Test code
 * on other threads changes and reads the units through public methods that take the same recursive
 * lock. Stop must end the thread before the line is closed.
 */
#include "UnitSimulator.h"

#include "base/Registry.h"
#include "protocol/UnitFrame.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long a split reply waits between its parts: longer than one step of the PC.
constexpr int kSplitPauseMs = 150;
// The PC writes a frame at once: a pause this long inside one means the rest is lost.
constexpr int kQuietMs = 100;

} // namespace

// Both keys are opened with create on. The port value gets SlavePath, which is the
// pseudo-terminal's other side or the path given to OpenDevice.
void UseUnitsOnCom1(const TUnitSimulator& sim) {
    TRegistry ports;
    ports.RootKey = HKEY::HKEY_LOCAL_MACHINE;
    ports.OpenKey(PortsRegistryKey, true);
    ports.WriteString("COM1", sim.SlavePath());
    TRegistry app;
    app.RootKey = HKEY::HKEY_LOCAL_MACHINE;
    app.OpenKey(AppRegistryKey, true);
    app.WriteString("Comm", "1");
}

// The unit count is clamped to 0..MaxUnitId. Unit ids 1..N later map to FUnits[id - 1] through
// Unit().
TUnitSimulator::TUnitSimulator(int unitCount) : FUnits(qBound(0, unitCount, MaxUnitId)) {}

TUnitSimulator::~TUnitSimulator() {
    // Stop comes first, so the thread no longer reads or writes FMaster when it is closed.
    Stop();
    if (FSlaveKeeper >= 0)
        ::close(FSlaveKeeper);
    if (FMaster >= 0)
        ::close(FMaster);
}

// Returns false only when the master side cannot be made. If the other side fails to open, this
// still returns true, with no keeper and no raw mode.
bool TUnitSimulator::OpenPty() {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
        FLastError = "no pseudo-terminal";
        return false;
    }
    FSlavePath = QString::fromLocal8Bit(::ptsname(FMaster));
    // Holding the other side open keeps the line up between the PC's opens.
    FSlaveKeeper = ::open(::ptsname(FMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode on the held side makes the pseudo-terminal pass bytes unchanged, with no echo or
    // line editing, before the PC opens it.
    termios tio{};
    if (FSlaveKeeper >= 0 && ::tcgetattr(FSlaveKeeper, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(FSlaveKeeper, TCSANOW, &tio);
    }
    return true;
}

void TUnitSimulator::PcClosedLine() {
    // TIOCNXCL clears exclusive mode on the line. Without a keeper nothing is done.
    if (FSlaveKeeper >= 0)
        ::ioctl(FSlaveKeeper, TIOCNXCL);
}

// Sets raw mode at 9600 baud. The path itself becomes SlavePath, so UseUnitsOnCom1 points the PC
// at the same device.
bool TUnitSimulator::OpenDevice(const QString& path) {
    FMaster = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (FMaster < 0 || ::tcgetattr(FMaster, &tio) != 0) {
        FLastError = "cannot open " + path;
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(FMaster, TCSANOW, &tio);
    FSlavePath = path;
    return true;
}

void TUnitSimulator::Start() {
    // FStart is reset here, so ElapsedMs, frame stamps and Schedule times all count from Start.
    FStart = std::chrono::steady_clock::now();
    FStop = false;
    FThread = std::thread([this] { Run(); });
}

void TUnitSimulator::Stop() {
    // The loop sees the flag within one 5 ms poll. The join is skipped when no thread runs.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

qint64 TUnitSimulator::ElapsedMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - FStart).count();
}

void TUnitSimulator::Run() {
    while (!FStop) {
        pollfd fd{FMaster, POLLIN, 0};
        // Each pass waits up to 5 ms for input, so due actions run with about 5 ms accuracy.
        const int ready = ::poll(&fd, 1, 5);
        // Ready without POLLIN means a hang-up or an error, as when the PC side is closed, and the
        // sleep keeps the loop from spinning. On a quiet timeout, a partial frame whose last byte
        // came more than kQuietMs ago is dropped, so its rest is never joined to the next frame.
        if (ready > 0 && (fd.revents & POLLIN))
            ReadLine();
        else if (ready > 0)
            ::usleep(5000); // the PC side is closed for now
        else if (FReader.Started() && ElapsedMs() - FLastByteMs > kQuietMs)
            FReader.Clear();
        // Due actions run on every pass, whether or not bytes came.
        RunDue();
    }
}

void TUnitSimulator::ReadLine() {
    char bytes[4096];
    // One read takes whatever is waiting, up to 4096 bytes. A zero or failed read is ignored and
    // the loop polls again.
    const ssize_t n = ::read(FMaster, bytes, sizeof bytes);
    if (n <= 0)
        return;
    // FLastByteMs is the time the quiet check in Run measures from.
    FLastByteMs = ElapsedMs();
    // A unit takes the line byte by byte: a frame may begin at any byte, and an ACK and the
    // next command that come in one read are both taken.
    for (ssize_t i = 0; i < n; ++i) {
        const TFrameOutcome outcome = FReader.Feed(QByteArrayView(bytes + i, 1));
        // Frames with a bad check byte are passed on too, so they reach FFrames and OnFrame, where
        // CheckFrame marks whether they are valid.
        if (outcome == TFrameOutcome::Frame || outcome == TFrameOutcome::BadCheck)
            HandleFrame(FReader.Frame());
    }
}

void TUnitSimulator::RunDue() {
    std::unique_lock lock(FLock);
    // The lock stays held while actions run. It is recursive, so an action may call Schedule
    // again, as Chatter does. The front entry is removed before it runs and begin() is read again
    // each time, so entries an action adds run in the same pass if they are already due.
    while (!FDue.empty() && FDue.begin()->first <= ElapsedMs()) {
        auto action = std::move(FDue.begin()->second);
        FDue.erase(FDue.begin());
        action();
    }
}

void TUnitSimulator::Schedule(qint64 atMs, std::function<void()> action) {
    std::lock_guard lock(FLock);
    // Entries with equal times run in the order they were added, since a multimap keeps insertion
    // order among equal keys.
    FDue.emplace(atMs, std::move(action));
}

void TUnitSimulator::HandleFrame(const QByteArray& frame) {
    // Runs on the simulator thread with the lock held, so SendReply can change FDue directly.
    // Every frame is logged and passed to OnFrame before the destination is looked up, whether it
    // is valid or not and whatever its address.
    std::lock_guard lock(FLock);
    TSimFrame seen;
    seen.AtMs = ElapsedMs();
    seen.Source = uint8_t(frame[SourceOffset]);
    seen.Destination = uint8_t(frame[DestinationOffset]);
    seen.Valid = CheckFrame(frame, int(frame.size()));
    // The body lies between the header and the trailer: it starts at CommandOffset and is
    // FrameOverhead bytes shorter than the frame.
    const QByteArray body = frame.mid(CommandOffset, frame.size() - FrameOverhead);
    // A body of the single ACK byte is an acknowledgement. Any other body is a command of
    // CommandSize bytes followed by its parameters.
    const bool isAck = body == QByteArray(1, ACK);
    seen.Command = isAck ? QByteArray("ACK") : body.left(CommandSize);
    seen.Parameters = isAck ? QByteArray() : body.mid(CommandSize);
    FFrames.append(seen);
    if (OnFrame)
        OnFrame(seen);
    TUnit* unit = Unit(seen.Destination);
    // Frames that fail the check or name an unknown unit, including 0, are logged but get no
    // answer.
    if (!seen.Valid || !unit)
        return;
    if (isAck) {
        // An ACK counts only right after a reply that carried a record. With MissFirstAcks, the
        // first such ACK only sets AckMissed, so the record goes out again. The next ACK drops it
        // and clears AckMissed, unless the random share misses that ACK too. For example, with
        // share 0: record A goes out, its ACK is ignored, the next LRR sends A again, and that ACK
        // drops A.
        if (unit->RecordSent && !unit->Log.empty()) {
            if (unit->MissAcks && !unit->AckMissed) {
                unit->AckMissed = true;
            } else if (FMissShare > 0 &&
                       std::uniform_real_distribution<>(0, 1)(FRandom) < FMissShare) {
                // Missed: the record goes out again at the next LRR.
            } else {
                unit->Log.pop_front();
                unit->AckMissed = false;
            }
        }
        // Cleared on every ACK, so a second ACK with no LRR in between drops nothing.
        unit->RecordSent = false;
        return;
    }
    // Delays are keyed by the received command. A command with no delay set replies at once,
    // because QMap::value gives 0.
    const QByteArray reply = Answer(*unit, seen.Destination, seen.Command, seen.Parameters);
    if (!reply.isEmpty())
        SendReply(*unit, reply, unit->Delays.value(seen.Command));
}

// Returns a whole reply frame, or an empty array for an unknown command, which then gets no reply.
// The reply's command is the first two letters of the received one plus "A", so LRR is answered as
// LRA.
QByteArray TUnitSimulator::Answer(TUnit& unit, int id, const QByteArray& command,
                                  const QByteArray& params) {
    QByteArray answer;
    // Set for every command, not just LRR. Any other command in between clears it, so a later ACK
    // does not drop the record.
    unit.RecordSent = command == LogReadCommand && !unit.Log.empty();
    const QString code = CodeFromField(params.left(CodeFieldSize));
    const QByteArray field = params.left(CodeFieldSize);
    if (command == ScanCommand || command == RunCommand || command == ClockSetCommand ||
        command == TamperResetCommand) {
        // The run flag is on only for a parameter of exactly "1". Anything else turns it off.
        if (command == RunCommand)
            unit.Running = params == "1";
        if (command == ClockSetCommand) {
            // The parameter is a two-digit year followed by month, day, hours, minutes and
            // seconds; the "20" prefix makes the year four digits. Only the offset from the host
            // clock in seconds is kept, so the unit's clock runs on with the host's. A value that
            // does not parse leaves the offset as it was.
            const QDateTime set =
                QDateTime::fromString("20" + QString::fromLatin1(params), "yyyyMMddHHmmss");
            if (set.isValid())
                unit.ClockOffsetSecs = QDateTime::currentDateTime().secsTo(set);
        }
        if (command == TamperResetCommand)
            unit.TamperOpen = false;
    } else if (command == LogReadCommand) {
        // The oldest record goes out again and again until the PC acknowledges it.
        if (!unit.Log.empty())
            answer = unit.Log.front();
    } else if (command == ImageReadCommand) {
        // For a person not held, zeroed status and image bytes take the place of ImagePrefix and
        // the image.
        const bool held = unit.Persons.contains(code);
        answer = field + (held ? ImagePrefix : QByteArray(ImageStatusSize, '\0')) +
                 (held ? unit.Persons.value(code) : QByteArray(ImageSize, '\0'));
    } else if (command == ImageWriteCommand) {
        // insert replaces any image already held under the same code.
        unit.Persons.insert(code, params.mid(ImageOffset, ImageSize));
        answer = field + "1";
    } else if (command == RemovalCommand) {
        unit.Persons.remove(code);
        answer = field;
    } else {
        return {};
    }
    return ReplyFrame(id, command.left(2) + "A", answer);
}

void TUnitSimulator::SendReply(TUnit& unit, QByteArray reply, int delayMs) {
    // The fault applies only while FaultTimes is not zero, and the count goes down only while it
    // is positive, so -1 keeps the fault on. For example, times 2 gives two spoiled replies, then
    // clean ones. A Silence reply also uses up one count.
    TSimFault fault = unit.FaultTimes != 0 ? unit.Fault : TSimFault::None;
    if (unit.FaultTimes > 0)
        --unit.FaultTimes;
    QByteArray later;
    switch (fault) {
    case TSimFault::BadBcc:
        // XOR with a non-zero byte always changes the check byte.
        reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x5A);
        break;
    case TSimFault::BadEtx:
        reply[reply.size() - 2] = 0;
        // The check byte is recomputed with FrameBcc over the bytes before the zeroed one, so it
        // matches the changed frame.
        reply[reply.size() - 1] = char(FrameBcc(reply, int(reply.size()) - 2));
        break;
    case TSimFault::Silence:
        return;
    case TSimFault::Split:
        // The first three bytes go out at the due time, and the rest follow kSplitPauseMs later.
        later = reply.mid(3);
        reply.truncate(3);
        break;
    case TSimFault::Double:
        reply += reply;
        break;
    case TSimFault::Noise:
        reply.prepend("\xFF\x55", 2);
        break;
    case TSimFault::WrongSource:
        // Byte 1 is overwritten as the source address, and the check byte is recomputed so that
        // only the address is wrong.
        reply[1] = char(unit.WrongSource);
        reply[reply.size() - 1] = char(FrameBcc(reply, int(reply.size()) - 2));
        break;
    case TSimFault::None:
        break;
    }
    const qint64 at = ElapsedMs() + delayMs;
    // FDue is changed here without Schedule, because HandleFrame already holds the lock.
    FDue.emplace(at, [this, reply] { WriteLine(reply); });
    if (!later.isEmpty())
        FDue.emplace(at + kSplitPauseMs, [this, later] { WriteLine(later); });
}

void TUnitSimulator::WriteLine(const QByteArray& bytes) {
    // Partial writes are continued. On an error or a zero write, the remaining bytes are dropped.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void TUnitSimulator::QueueRecord(int unit, int operation, int result, const QString& code) {
    // The caller must hold FLock. The stamp is the host clock shifted by the unit's offset, so a
    // unit set by ClockSetCommand stamps its records with its own clock. Unknown units queue
    // nothing.
    TUnit* u = Unit(unit);
    if (!u)
        return;
    const QDateTime clock = QDateTime::currentDateTime().addSecs(u->ClockOffsetSecs);
    const QDate d = clock.date();
    const QTime t = clock.time();
    u->Log.push_back(TLogRecord{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                                code, operation, result}
                         .Bytes());
}

void TUnitSimulator::AddLogRecord(int unit, int operation, int result, const QString& code) {
    std::lock_guard lock(FLock);
    QueueRecord(unit, operation, result, code);
}

void TUnitSimulator::AddRecord(int unit, const QByteArray& record) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit))
        u->Log.push_back(record);
}

void TUnitSimulator::Enrol(int unit, const QString& code, const QByteArray& image) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit)) {
        // An empty image means MakeImage's image for the code. Enrolling a code already held
        // replaces its image and still queues a record.
        u->Persons.insert(code, image.isEmpty() ? MakeImage(code) : image);
        QueueRecord(unit, OpEnrolled, 1, code);
    }
}

void TUnitSimulator::Remove(int unit, const QString& code) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit)) {
        u->Persons.remove(code);
        // The removal record is queued even when the unit did not hold the code.
        QueueRecord(unit, OpRemovedAtUnit, 1, code);
    }
}

void TUnitSimulator::Hold(int unit, const QString& code) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit))
        u->Persons.insert(code, MakeImage(code));
}

void TUnitSimulator::Tamper(int unit, bool open) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit)) {
        u->TamperOpen = open;
        // Result 0 marks the opening and 1 the closing.
        QueueRecord(unit, OpTamper, open ? 0 : 1, QString());
    }
}

void TUnitSimulator::SetFault(int unit, TSimFault fault, int times, int source) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit)) {
        // Replaces any earlier fault and its count.
        u->Fault = fault;
        u->FaultTimes = times;
        u->WrongSource = source;
    }
}

void TUnitSimulator::MissFirstAcks(int unit) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit))
        u->MissAcks = true;
}

void TUnitSimulator::MissAckShare(double share, quint32 seed) {
    std::lock_guard lock(FLock);
    FMissShare = share;
    // Applies to all units. Reseeding makes the sequence of misses start over for the same seed.
    FRandom.seed(seed);
}

void TUnitSimulator::SetReplyDelay(int unit, const QByteArray& command, int ms) {
    std::lock_guard lock(FLock);
    if (TUnit* u = Unit(unit))
        u->Delays.insert(command, ms);
}

void TUnitSimulator::Chatter(int everyMs) {
    // Each run of the action schedules the next, so the chatter goes on until Stop. The first byte
    // comes everyMs after this call.
    Schedule(ElapsedMs() + everyMs, [this, everyMs] {
        WriteLine(QByteArray(1, '\xFF'));
        Chatter(everyMs);
    });
}

QList<TSimFrame> TUnitSimulator::Frames() const {
    std::lock_guard lock(FLock);
    return FFrames;
}

void TUnitSimulator::ClearFrames() {
    std::lock_guard lock(FLock);
    FFrames.clear();
}

bool TUnitSimulator::IsRunning(int unit) const {
    std::lock_guard lock(FLock);
    const TUnit* u = Unit(unit);
    return u && u->Running;
}

bool TUnitSimulator::HasPerson(int unit, const QString& code) const {
    std::lock_guard lock(FLock);
    const TUnit* u = Unit(unit);
    return u && u->Persons.contains(code);
}

int TUnitSimulator::PersonCount(int unit) const {
    std::lock_guard lock(FLock);
    const TUnit* u = Unit(unit);
    return u ? int(u->Persons.size()) : 0;
}

QByteArray TUnitSimulator::Image(int unit, const QString& code) const {
    std::lock_guard lock(FLock);
    const TUnit* u = Unit(unit);
    return u ? u->Persons.value(code) : QByteArray();
}

int TUnitSimulator::PendingRecords(int unit) const {
    std::lock_guard lock(FLock);
    const TUnit* u = Unit(unit);
    return u ? int(u->Log.size()) : 0;
}

QDateTime TUnitSimulator::UnitClock(int unit) const {
    std::lock_guard lock(FLock);
    const TUnit* u = Unit(unit);
    // An unknown unit reports the host's clock.
    return QDateTime::currentDateTime().addSecs(u ? u->ClockOffsetSecs : 0);
}

bool TUnitSimulator::TamperOpen(int unit) const {
    std::lock_guard lock(FLock);
    const TUnit* u = Unit(unit);
    return u && u->TamperOpen;
}

QByteArray TUnitSimulator::MakeImage(const QString& code) {
    // Byte i is the low byte of the code's hash shifted right by i % 24, plus i * 31. For example,
    // byte 0 is the hash's low byte, and byte 1 is the low byte of (hash >> 1) + 31.
    const uint seed = qHash(code);
    QByteArray image(ImageSize, '\0');
    for (int i = 0; i < ImageSize; ++i)
        image[i] = char((seed >> (i % 24)) + uint(i) * 31u);
    return image;
}

TUnitSimulator::TUnit* TUnitSimulator::Unit(int id) {
    // Ids outside 1..N, including 0, give null.
    return id >= 1 && id <= FUnits.size() ? &FUnits[id - 1] : nullptr;
}

const TUnitSimulator::TUnit* TUnitSimulator::Unit(int id) const {
    return id >= 1 && id <= FUnits.size() ? &FUnits[id - 1] : nullptr;
}
