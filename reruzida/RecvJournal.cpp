#include "RecvJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace reruzida {

namespace {

constexpr char RecordTag = 'R';
constexpr char DoneTag = 'D';
constexpr char AcknowledgedTag = 'A';
// The record is handled and waits for its unit's answer; the entry is laid out as a done one.
constexpr char HeldTag = 'H';
constexpr int RecordHead = 11; // tag, number, unit, command, frame length
constexpr int MarkHead = 5;    // tag, number
constexpr int CheckSize = 4;

quint32 Check(QByteArrayView bytes) {
    quint32 hash = 2166136261u;
    for (const char byte : bytes)
        hash = (hash ^ uint8_t(byte)) * 16777619u;
    return hash;
}

void AppendNumber(QByteArray& entry, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    entry.append(bytes, 4);
}

quint32 NumberAt(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// The entry with its check appended.
QByteArray Sealed(QByteArray entry) {
    AppendNumber(entry, Check(entry));
    return entry;
}

bool CheckAt(const QByteArray& bytes, qsizetype offset, qsizetype length) {
    return offset + length + CheckSize <= bytes.size() &&
           NumberAt(bytes, offset + length) == Check(QByteArrayView(bytes).sliced(offset, length));
}

// The length of the whole entry at `at` whose check is good; 0 when none starts there.
qsizetype EntryLength(const QByteArray& bytes, qsizetype at) {
    if (bytes[at] == RecordTag && at + RecordHead <= bytes.size()) {
        const int length = qFromLittleEndian<quint16>(bytes.constData() + at + 9);
        return length <= TRecvDataClass::MaxFrame && CheckAt(bytes, at, RecordHead + length)
                   ? RecordHead + length + CheckSize
                   : 0;
    }
    const bool mark = bytes[at] == DoneTag || bytes[at] == AcknowledgedTag || bytes[at] == HeldTag;
    return mark && CheckAt(bytes, at, MarkHead) ? MarkHead + CheckSize : 0;
}

// The record entry of `record` under `number`.
QByteArray RecordEntry(quint32 number, const TRecvDataClass& record) {
    const QByteArray frame = record.Frame.left(TRecvDataClass::MaxFrame);
    QByteArray entry(1, RecordTag);
    AppendNumber(entry, number);
    entry.append(char(record.UnitId));
    entry.append(record.Command.leftJustified(3, ' ', true));
    char length[2];
    qToLittleEndian(quint16(frame.size()), length);
    entry.append(length, 2);
    entry.append(frame);
    return Sealed(entry);
}

// The done or acknowledged entry of record `number`.
QByteArray MarkEntry(char tag, quint32 number) {
    QByteArray entry(1, tag);
    AppendNumber(entry, number);
    return Sealed(entry);
}

// Writes all of `bytes` at `offset`; false (errno set) when the file takes less.
bool WriteAll(int fd, const QByteArray& bytes, qint64 offset) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done),
                                   off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            errno = n == 0 ? ENOSPC : errno;
            return false;
        }
        done += n;
    }
    return true;
}

// The whole file into `bytes`; a missing file is empty. False (errno set) when it cannot be
// read.
bool ReadAll(const QByteArray& path, QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return n == 0;
        }
        bytes.append(block, n);
    }
}

// A rename in the folder on disk.
bool SyncFolder(const QByteArray& file) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace

TReplyKind KindOfReply(const QByteArray& command) {
    return command == LogReadReply || command == OtherRecordReply ? TReplyKind::Log
                                                                  : TReplyKind::Answer;
}

TRecvJournal::TRecvJournal(const QString& fileName) : FFileName(fileName) {}

TRecvJournal::~TRecvJournal() {
    if (FFd >= 0)
        ::close(FFd);
}

QList<TRecvDataClass> TRecvJournal::Replay() {
    std::lock_guard lock(FLock);
    RemoveLeftovers();
    QByteArray bytes;
    if (!ReadAll(QFile::encodeName(FFileName), bytes)) {
        Failed("読み込み");
        return {};
    }
    FReadable = true;
    std::map<quint32, qsizetype> offsets;
    std::set<quint32> done, held;
    // Bytes that are no whole entry are skipped up to the next whole one; with none after
    // them they are a torn last write, and `end` stays before them. `damaged` is where the
    // last such bytes begin.
    qsizetype at = 0, end = 0, damaged = -1;
    FSkipped = 0;
    while (at < bytes.size()) {
        const qsizetype length = EntryLength(bytes, at);
        if (length == 0) {
            damaged = at;
            qsizetype next = at + 1;
            while (next < bytes.size() && EntryLength(bytes, next) == 0)
                ++next;
            if (next == bytes.size())
                break;
            FSkipped += next - at;
            at = next;
            continue;
        }
        // A mark may outlive its record's damaged entry: a new record must not take its number.
        const quint32 number = NumberAt(bytes, at + 1);
        FLastNumber = std::max(FLastNumber, number);
        if (bytes[at] == RecordTag) {
            TRecvDataClass record;
            record.JournalNumber = number;
            record.UnitId = uint8_t(bytes[at + 5]);
            record.Command = bytes.mid(at + 6, 3);
            record.Frame = bytes.mid(at + RecordHead, length - RecordHead - CheckSize);
            FWaiting[number] = record;
            offsets[number] = at;
            SetLastReply(FUnacknowledged, record);
        } else if (bytes[at] == DoneTag) {
            done.insert(number);
        } else if (bytes[at] == HeldTag) {
            held.insert(number);
        } else {
            std::erase_if(FUnacknowledged,
                          [&](const auto& last) { return last.second.JournalNumber == number; });
        }
        at += length;
        end = at;
    }
    std::erase_if(FWaiting, [&](const auto& entry) { return done.contains(entry.first); });
    for (const quint32 number : held)
        if (FWaiting.contains(number))
            FHeld.insert(number);
    std::erase_if(FUnacknowledged, [&](const auto& last) {
        if (offsets[last.second.JournalNumber] > damaged)
            return false;
        FUncertain << TLastReply{last.second, last.first.second, true};
        return true;
    });
    QList<TRecvDataClass> records;
    for (const auto& [number, record] : FWaiting) {
        records << record;
        records.last().ReadBack = true;
    }
    // Records are handled in turn, each marked done or held before the next: only the oldest
    // of the others can have been stored when the program ended.
    const auto stored = std::find_if(records.begin(), records.end(), [&](const auto& record) {
        return !FHeld.contains(record.JournalNumber);
    });
    if (stored != records.end())
        stored->MayBeStored = true;
    // A damaged file is kept as it was beside the one rewritten with the entries needed (a
    // rewrite that fails is tried again before the next record is taken); else new entries
    // go after the last whole one. A file that holds nothing needed is emptied.
    if (FSkipped > 0 && KeepDamagedCopy()) {
        Rewrite();
        return records;
    }
    const qint64 keep = FSkipped == 0 && FWaiting.empty() && FUnacknowledged.empty() ? 0 : end;
    FFd = ::open(QFile::encodeName(FFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FFd < 0)
        Failed("オープン");
    else if (keep != bytes.size() && (::ftruncate(FFd, keep) != 0 || ::fdatasync(FFd) != 0))
        Failed("切り詰め");
    else
        FWhole = true;
    FEnd = keep;
    return records;
}

// Files a rewrite of an earlier run left beside the file when it ended before their rename:
// the file itself still holds all they held.
void TRecvJournal::RemoveLeftovers() const {
    const QFileInfo file(FFileName);
    QDir folder = file.absoluteDir();
    for (const QString& leftover : folder.entryList({file.fileName() + ".??????"}, QDir::Files))
        folder.remove(leftover);
}

bool TRecvJournal::KeepDamagedCopy() {
    const QString copy = FFileName + ".damaged";
    QFile::remove(copy);
    if (!QFile::copy(FFileName, copy))
        return false;
    FDamagedCopy = copy;
    return true;
}

// Writes the file again with what it needs (the records waiting with their held marks, each
// unit's last replies and their done marks), beside it, synced, then in its place. A waiting
// record that is no unit's last reply any more keeps its acknowledged mark: without it, it
// would be its unit's last reply again at the next start.
bool TRecvJournal::Rewrite() {
    std::map<quint32, TRecvDataClass> records = FWaiting;
    std::set<quint32> unacknowledged;
    for (const auto& [slot, record] : FUnacknowledged) {
        records[record.JournalNumber] = record;
        unacknowledged.insert(record.JournalNumber);
    }
    // What reading the entries back makes each unit's last replies.
    std::map<TSlot, TRecvDataClass> last;
    QByteArray bytes;
    for (const auto& [number, record] : records) {
        bytes += RecordEntry(number, record);
        SetLastReply(last, record);
    }
    for (const auto& [number, record] : records) {
        if (!FWaiting.contains(number))
            bytes += MarkEntry(DoneTag, number);
        else if (FHeld.contains(number))
            bytes += MarkEntry(HeldTag, number);
    }
    for (const auto& [slot, record] : last)
        if (!unacknowledged.contains(record.JournalNumber))
            bytes += MarkEntry(AcknowledgedTag, record.JournalNumber);
    const QByteArray path = QFile::encodeName(FFileName);
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Failed("作成");
    if (!WriteAll(fd, bytes, 0) || ::fdatasync(fd) != 0) {
        Failed("書き込み");
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    }
    if (::close(fd) != 0 || ::rename(temp.constData(), path.constData()) != 0) {
        Failed("置き換え");
        ::unlink(temp.constData());
        return false;
    }
    // The old descriptor writes to a file nobody reads any more.
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FWhole = false;
    if (!SyncFolder(path))
        return Failed("フォルダーの同期");
    FFd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (FFd < 0)
        return Failed("オープン");
    FEnd = bytes.size();
    FWhole = true;
    return true;
}

bool TRecvJournal::Failed(const QString& what) {
    FError = what + ": " + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// A file that Replay could not read is never written: it may hold records.
bool TRecvJournal::Ready() {
    return FReadable && ((FFd >= 0 && FWhole) || Rewrite());
}

bool TRecvJournal::Write(const QByteArray& entry) {
    if (!Ready())
        return false;
    Q_ASSERT(FFd >= 0 && FWhole); // J5: entries go only after the last whole one
    if (WriteAll(FFd, entry, FEnd) && ::fdatasync(FFd) == 0) {
        FEnd += entry.size();
        return true;
    }
    Failed("書き込み");
    // A half-written entry would hide every entry after it: it is cut off, or the file is
    // written again before the next entry.
    FWhole = ::ftruncate(FFd, FEnd) == 0 && ::fdatasync(FFd) == 0;
    return false;
}

bool TRecvJournal::Append(TRecvDataClass& record) {
    std::lock_guard lock(FLock);
    const quint32 number = FLastNumber + 1;
    if (!Write(RecordEntry(number, record)))
        return false;
    record.JournalNumber = FLastNumber = number;
    FWaiting[number] = record;
    SetLastReply(FUnacknowledged, record);
    return true;
}

// A log record answers a poll, which shows that the unit got the ACK of its last answer.
void TRecvJournal::SetLastReply(std::map<TSlot, TRecvDataClass>& last,
                                const TRecvDataClass& record) {
    const TReplyKind kind = KindOfReply(record.Command);
    if (kind == TReplyKind::Log)
        last.erase({record.UnitId, TReplyKind::Answer});
    last[{record.UnitId, kind}] = record;
}

bool TRecvJournal::Done(quint32 number) {
    std::lock_guard lock(FLock);
    FHeld.erase(number);
    return FWaiting.erase(number) == 0 || Mark(DoneTag, number);
}

bool TRecvJournal::Held(quint32 number) {
    std::lock_guard lock(FLock);
    return !FWaiting.contains(number) || !FHeld.insert(number).second || Mark(HeldTag, number);
}

bool TRecvJournal::MakeWhole() {
    std::lock_guard lock(FLock);
    return Ready();
}

void TRecvJournal::Acknowledged(int unit, TReplyKind kind) {
    std::lock_guard lock(FLock);
    const auto last = FUnacknowledged.find({unit, kind});
    if (last == FUnacknowledged.end())
        return;
    const quint32 number = last->second.JournalNumber;
    FUnacknowledged.erase(last);
    // One that cannot be written leaves the file to be written again whole.
    Mark(AcknowledgedTag, number);
}

// Writes the mark, or, when the file needs no entry any more, starts it again from empty.
// With nothing waiting but held records it needs only those and the units' last replies, and
// a file grown large is written again with them: a unit that went silent after its last record,
// or that holds an enrolment's image back, would otherwise hold every later entry in it. A
// mark that cannot be written leaves the file to be written again whole before the next record
// is taken; false then.
bool TRecvJournal::Mark(char tag, quint32 number) {
    Q_ASSERT(FHeld.size() <= FWaiting.size()); // J3: a held record still waits
    if (FWaiting.empty() && FUnacknowledged.empty() && Empty())
        return true;
    if (!Write(MarkEntry(tag, number))) {
        FWhole = false;
        return false;
    }
    if (FWaiting.size() == FHeld.size() && FEnd > CompactBytes)
        Rewrite();
    return true;
}

// Cuts the file to nothing; false when it could not be cut, or the cut may not be on disk.
bool TRecvJournal::Empty() {
    Q_ASSERT(FWaiting.empty() && FUnacknowledged.empty()); // J6
    if (!FReadable || FFd < 0 || ::ftruncate(FFd, 0) != 0)
        return false;
    FEnd = 0;
    FWhole = ::fdatasync(FFd) == 0;
    return FWhole;
}

QList<TLastReply> TRecvJournal::LastReplies() {
    std::lock_guard lock(FLock);
    QList<TLastReply> replies = FUncertain;
    for (const auto& [slot, record] : FUnacknowledged)
        replies << TLastReply{record, slot.second, false};
    return replies;
}

} // namespace reruzida
