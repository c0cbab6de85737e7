#pragma once

#include "protocol/UnitFrame.h"

#include <QList>
#include <QString>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace reruzida {

// A unit keeps two replies that it may send again: its last log record (LRA or CRA with a
// record), which it hands over at every poll until it gets the ACK, and its last answer to a
// command (RRA, RWA, RDA). Answering a command proves nothing about the ACK of a log record,
// so the two are followed apart.
enum class TReplyKind { Log, Answer };
TReplyKind KindOfReply(const QByteArray& command);

// A unit's last reply of one kind with no sign yet that the unit got its ACK.
struct TLastReply {
    TRecvDataClass Record;
    TReplyKind Kind = TReplyKind::Log;
    // Damaged bytes follow it in the file, which may have held the sign: a copy of it is
    // not to be taken for a resend.
    bool Uncertain = false;
};

// The received records a unit was told are taken, kept on disk until the window thread has
// handled them, and each unit's last replies, which the unit may send again. Entries, back to
// back:
//
//   offset  size  record entry                  offset  size  done / acknowledged / held
//   0       1     'R'                           0       1     'D' / 'A' / 'H'
//   1       4     number (little-endian)        1       4     number
//   5       1     unit ID                       5       4     check
//   6       3     command
//   9       2     frame length n
//   11      n     frame bytes
//   11+n    4     check: FNV-1a of the bytes before it
//
// Rules that hold of the file and of the fields that mirror it (FWaiting, FHeld,
// FUnacknowledged, FEnd, FWhole); the cheap ones are asserted where they must hold:
//
//  J1. A record is on disk before its ACK: Append returns true only once its entry is written
//      and synced, and the protocol thread sends the ACK only then. A record that cannot be
//      written is not acknowledged; the unit keeps it and sends it again.
//  J2. Numbers only grow, within a run and across runs (Replay starts after the highest one
//      in the file), so a mark names one record for good.
//  J3. A record entry with no done mark after it waits: it is in FWaiting and is handed to the
//      window again at the next start. A done mark is written only once the record is stored
//      (or logged as refused). A held mark says the record is handled but waits for its unit's
//      answer (an enrolment, for its image): it still waits, in FHeld too, until its done mark
//      (checked in Mark). Records are handled in turn, each marked done or held before the
//      next (one is handled only while the file is whole, MakeWhole, and a mark that cannot be
//      written stops the handling until it is): of the records replayed, only the oldest that is
//      not held may have been stored already, and only it is flagged MayBeStored.
//  J4. A unit has at most one last reply of each kind (TReplyKind) with no acknowledged mark
//      after it; it stays in the file, done or not, until the unit shows it got the ACK: a poll
//      answered with no record, or with another record (for an answer, a poll answered at all;
//      a later log record's entry says so by itself). Only these may be taken for resends.
//  J5. New entries go at FEnd, the end of the last whole entry, and only while FWhole holds
//      (checked in Write). While FWhole holds, the file holds exactly what the fields say up to
//      FEnd; a write that fails is cut back to FEnd, and when the cut or a mark fails FWhole is
//      false and the file is written again whole before the next record is taken (J1: until
//      then none is). A file Replay could not read is never written.
//  J6. The file is emptied only when nothing waits and no unit may send a reply again (checked
//      in Empty); it is compacted when it has grown past CompactBytes with nothing waiting but
//      held records. A rewrite (compaction, or after damage) keeps every waiting record with its
//      held mark and every unacknowledged last reply with its done mark, and the acknowledged
//      mark of a waiting record that would be its unit's last reply again without it, in a file
//      beside it that is synced before the rename, the folder synced after. So a kill at any
//      point leaves either the old file or the new one, and a leftover beside it (its name + six
//      characters) holds nothing the file lacks: it is removed at the start.
//  J7. A torn last entry (the program killed while writing it) fails its check and lies beyond
//      FEnd, where the next entry overwrites it. Damage before a whole entry (a bad sector, a
//      flipped bit) costs only the bytes up to that entry: they are skipped, the file is kept as
//      it was beside it (its name + ".damaged") and rewritten with what it needs. A last reply
//      with damaged or torn bytes after it is reported Uncertain, as its acknowledged mark may
//      have been among them: a copy of it is then stored, not taken for a resend.
class TRecvJournal {
public:
    // With nothing waiting but held records, a file larger than this is written again with only
    // what it needs.
    static constexpr qint64 CompactBytes = 64 * 1024;

    explicit TRecvJournal(const QString& fileName);
    ~TRecvJournal();
    TRecvJournal(const TRecvJournal&) = delete;
    TRecvJournal& operator=(const TRecvJournal&) = delete;

    // The records of the file not marked done, oldest first, with their numbers; the oldest
    // is marked as one that may have been stored already. The file is cut after its last
    // whole entry, or rewritten after damage; what a rewrite of an earlier run left beside it
    // is removed. Call once, before appending.
    QList<TRecvDataClass> Replay();
    // Each unit's last replies with no sign yet that the unit got their ACK, done or not: the
    // unit may send them again (after a start, as its first reply).
    QList<TLastReply> LastReplies();
    // Appends the record, synced to disk, and gives it its number; false when it could not
    // be written. It is its unit's last reply of its kind from now on.
    bool Append(TRecvDataClass& record);
    // Marks the record done (synced); number 0 (a record not from the file) does nothing.
    // False when the mark could not be written: the file still says the record waits, until it
    // is written again whole (MakeWhole), so nothing more may be stored until then.
    bool Done(quint32 number);
    // Marks the record held (synced): it is handled but waits for its unit's answer (an
    // enrolment, for its image), so it stays until Done. The next start hands it over again,
    // yet not as one that may have been stored: the oldest record neither done nor held is.
    // Held records alone do not keep the file from being written again small. False as Done.
    bool Held(quint32 number);
    // Whether the file holds what it should, so that a record may be stored and marked: one
    // that lacks a mark is written again whole first. False when that fails, or Replay could
    // not read the file.
    bool MakeWhole();
    // The unit showed that it got the ACK of its last reply of this kind (synced).
    void Acknowledged(int unit, TReplyKind kind);
    // Why the last write failed.
    QString ErrorString() const { return FError; }
    // The damaged bytes Replay skipped, and the copy it kept of the file (empty: none made).
    qint64 SkippedBytes() const { return FSkipped; }
    QString DamagedCopy() const { return FDamagedCopy; }

private:
    using TSlot = std::pair<int, TReplyKind>;

    bool Ready();
    bool Write(const QByteArray& entry);
    bool Failed(const QString& what);
    bool Mark(char tag, quint32 number);
    bool Empty();
    bool KeepDamagedCopy();
    bool Rewrite();
    void RemoveLeftovers() const;
    static void SetLastReply(std::map<TSlot, TRecvDataClass>& last, const TRecvDataClass& record);

    std::mutex FLock;
    const QString FFileName;
    int FFd = -1;
    // The file's whole entries end here; the next entry goes here.
    qint64 FEnd = 0;
    // Replay could read the file (or found none): only then may it be written.
    bool FReadable = false;
    // The file holds what the members below say, and nothing after FEnd matters.
    bool FWhole = false;
    quint32 FLastNumber = 0;
    // The records not done, by number, and those of them held.
    std::map<quint32, TRecvDataClass> FWaiting;
    std::set<quint32> FHeld;
    // Each unit's last reply of each kind not known to be acknowledged.
    std::map<TSlot, TRecvDataClass> FUnacknowledged;
    QList<TLastReply> FUncertain;
    QString FError;
    qint64 FSkipped = 0;
    QString FDamagedCopy;
};

} // namespace reruzida
