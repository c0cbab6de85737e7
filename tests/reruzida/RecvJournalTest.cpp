#include "reruzida/RecvJournal.h"
#include "tests/common/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace reruzida;

namespace {

TRecvDataClass Record(int unit, const QByteArray& parameters,
                      const QByteArray& command = LogReadReply) {
    TCommPacket packet;
    packet.Source = uint8_t(unit);
    packet.Command = command;
    packet.Parameters = parameters;
    TRecvDataClass record;
    record.UnitId = uint8_t(unit);
    record.Command = command;
    record.Frame = BuildFrame(packet);
    return record;
}

QList<QByteArray> LastFrames(TRecvJournal& journal) {
    QList<QByteArray> frames;
    for (const TLastReply& last : journal.LastReplies())
        frames << last.Record.Frame;
    return frames;
}

// The process's files may not grow past a size while it lives, as on a disk that is full: the
// write that crosses it is cut there and the next one fails.
class TFileSizeLimit {
public:
    TFileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSignal);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool Set(qint64 bytes) {
        const rlimit limit{rlim_t(bytes), FSaved.rlim_max};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    rlimit FSaved{};
    void (*FSignal)(int) = nullptr;
};

// The frames; only the oldest record can have been stored before the program ended.
QList<QByteArray> Frames(const QList<TRecvDataClass>& records) {
    QList<QByteArray> frames;
    for (const TRecvDataClass& record : records) {
        EXPECT_EQ(record.MayBeStored, frames.isEmpty());
        frames << record.Frame;
    }
    return frames;
}

// Appends 200 records of 900 bytes from `unit` and marks each done at once: the file stays
// small all the while. The frame of the last one.
QByteArray AppendHandled(TRecvJournal& journal, const QString& file, int unit) {
    QByteArray last;
    for (int i = 0; i < 200; ++i) {
        TRecvDataClass record = Record(unit, QByteArray(900, char('a' + i % 26)));
        EXPECT_TRUE(journal.Append(record));
        journal.Done(record.JournalNumber);
        EXPECT_LE(QFileInfo(file).size(), TRecvJournal::CompactBytes + 2000);
        last = record.Frame;
    }
    return last;
}

// A received-records file in a folder of its own.
class RecvJournal : public ::testing::Test {
protected:
    TempFolder Folder;
    const QString File = Folder.File("ReceivedRecords.dat");

    // One byte of the file overwritten, as a bad sector or a flipped bit does.
    void Damage(qint64 offset, char byte) {
        QFile damaged(File);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damaged.seek(offset));
        ASSERT_TRUE(damaged.putChar(byte));
    }
};

} // namespace

// What a run kept and did not handle comes back at the next start, once, in order; a torn
// last entry is dropped and writing goes on after the whole ones.
TEST_F(RecvJournal, KeepsWhatWasNotHandledAcrossStarts) {
    TRecvDataClass a = Record(1, "a"), b = Record(2, QByteArray(900, 'b')), c = Record(3, "c");
    {
        TRecvJournal journal(File);
        EXPECT_TRUE(journal.Replay().isEmpty());
        for (TRecvDataClass* record : {&a, &b, &c})
            ASSERT_TRUE(journal.Append(*record));
        journal.Done(b.JournalNumber);
    }
    {
        TRecvJournal journal(File);
        const QList<TRecvDataClass> replayed = journal.Replay();
        EXPECT_EQ(Frames(replayed), (QList<QByteArray>{a.Frame, c.Frame}));
        EXPECT_EQ(replayed.value(1).UnitId, 3);
        // Killed while writing the next one: its entry is cut short.
        TRecvDataClass d = Record(1, "d");
        ASSERT_TRUE(journal.Append(d));
    }
    QFile torn(File);
    ASSERT_TRUE(torn.open(QIODevice::ReadWrite));
    ASSERT_TRUE(torn.resize(torn.size() - 3));
    torn.close();
    {
        TRecvJournal journal(File);
        const QList<TRecvDataClass> replayed = journal.Replay();
        EXPECT_EQ(Frames(replayed), (QList<QByteArray>{a.Frame, c.Frame}));
        TRecvDataClass e = Record(2, "e");
        ASSERT_TRUE(journal.Append(e));
        for (const TRecvDataClass& record : replayed)
            journal.Done(record.JournalNumber);
        journal.Done(e.JournalNumber);
        // Nothing waits, but the units may still send their last records again.
        EXPECT_GT(QFile(File).size(), 0);
        for (int unit = 1; unit <= 3; ++unit)
            journal.Acknowledged(unit, TReplyKind::Log);
    }
    // Nothing waits and every unit has its ACK: the file is empty again.
    EXPECT_EQ(QFile(File).size(), 0);
    TRecvJournal journal(File);
    EXPECT_TRUE(journal.Replay().isEmpty());
}

// Each unit's last record stays known across a start until the unit shows it has the ACK,
// whether it was handled or not; a later record of the unit takes its place.
TEST_F(RecvJournal, KeepsEachUnitsLastRecordUntilItsAckIsShown) {
    TRecvDataClass a = Record(1, "a"), b = Record(1, "b"), c = Record(2, "c"), d = Record(3, "d");
    {
        TRecvJournal journal(File);
        journal.Replay();
        for (TRecvDataClass* record : {&a, &b, &c, &d}) {
            ASSERT_TRUE(journal.Append(*record));
            journal.Done(record->JournalNumber);
        }
        journal.Acknowledged(3, TReplyKind::Log);
    }
    {
        TRecvJournal journal(File);
        EXPECT_TRUE(journal.Replay().isEmpty());
        EXPECT_EQ(LastFrames(journal), (QList<QByteArray>{b.Frame, c.Frame}));
        journal.Acknowledged(1, TReplyKind::Log);
    }
    TRecvJournal journal(File);
    journal.Replay();
    EXPECT_EQ(LastFrames(journal), QList<QByteArray>{c.Frame});
    journal.Acknowledged(2, TReplyKind::Log);
    EXPECT_EQ(QFile(File).size(), 0);
}

// A unit gone silent after its last record keeps that record in the file, but not every entry
// after it: with nothing waiting the file is written again with what it needs.
TEST_F(RecvJournal, StaysSmallWhileAUnitIsSilent) {
    TRecvJournal journal(File);
    journal.Replay();
    TRecvDataClass silent = Record(2, "silent");
    ASSERT_TRUE(journal.Append(silent));
    journal.Done(silent.JournalNumber);
    const QByteArray last = AppendHandled(journal, File, 1);
    TRecvJournal again(File);
    EXPECT_TRUE(again.Replay().isEmpty());
    EXPECT_EQ(LastFrames(again), (QList<QByteArray>{last, silent.Frame}));
}

// A unit's last log record and its last command answer are kept apart: an answer after the
// record leaves the record to be sent again, a later record shows the answer acknowledged.
TEST_F(RecvJournal, KeepsAUnitsLastRecordApartFromItsLastAnswer) {
    TRecvDataClass x = Record(1, "x"), removed = Record(1, "0001", RemovalReply),
                   y = Record(1, "y"), registered = Record(1, "00021", ImageWriteReply);
    {
        TRecvJournal journal(File);
        journal.Replay();
        for (TRecvDataClass* record : {&x, &removed})
            ASSERT_TRUE(journal.Append(*record));
    }
    {
        TRecvJournal journal(File);
        EXPECT_EQ(journal.Replay().size(), 2);
        EXPECT_EQ(LastFrames(journal), (QList<QByteArray>{x.Frame, removed.Frame}));
        for (TRecvDataClass* record : {&y, &registered})
            ASSERT_TRUE(journal.Append(*record));
        journal.Acknowledged(1, TReplyKind::Log);
    }
    TRecvJournal journal(File);
    journal.Replay();
    EXPECT_EQ(LastFrames(journal), QList<QByteArray>{registered.Frame});
}

// A disk that fills up (here a limit on the file's size, which cuts the write that crosses
// it): a record the file did not take whole leaves nothing of itself behind, a done mark it
// did not take is written with the rest of the file before the next record is taken, and
// after a compaction and a start the file tells exactly what waits and which replies the units
// may send again.
TEST_F(RecvJournal, AWriteCutByAFullDiskLeavesNothingBehind) {
    TRecvDataClass a = Record(1, "a"), b = Record(2, QByteArray(900, 'b')), c = Record(1, "c"),
                   d = Record(3, "d");
    TRecvDataClass last;
    {
        TRecvJournal journal(File);
        journal.Replay();
        ASSERT_TRUE(journal.Append(a));
        const qint64 size = QFileInfo(File).size();
        {
            TFileSizeLimit full;
            ASSERT_TRUE(full.Set(size + 100));
            EXPECT_FALSE(journal.Append(b));
            EXPECT_FALSE(journal.ErrorString().isEmpty());
            EXPECT_EQ(QFileInfo(File).size(), size);
            ASSERT_TRUE(full.Set(size));
            journal.Done(a.JournalNumber);
            // The file lacks the mark: no record is taken until it is written whole again.
            EXPECT_FALSE(journal.Append(d));
        }
        // The units send their records again.
        for (TRecvDataClass* record : {&b, &c, &d}) {
            ASSERT_TRUE(journal.Append(*record));
            journal.Done(record->JournalNumber);
        }
        for (int i = 0; i < 80; ++i) {
            last = Record(3, QByteArray(900, char('a' + i % 26)));
            ASSERT_TRUE(journal.Append(last));
            journal.Done(last.JournalNumber);
        }
        EXPECT_LE(QFileInfo(File).size(), TRecvJournal::CompactBytes);
    }
    TRecvJournal journal(File);
    EXPECT_TRUE(journal.Replay().isEmpty());
    EXPECT_EQ(LastFrames(journal), (QList<QByteArray>{c.Frame, b.Frame, last.Frame}));
}

// A rewrite of an earlier run killed before its rename leaves its file beside the one it was
// to replace, which still holds everything: the next start removes it, and nothing else.
TEST_F(RecvJournal, AStartRemovesWhatAnEarlierRewriteLeft) {
    TRecvDataClass a = Record(1, "a");
    {
        TRecvJournal journal(File);
        journal.Replay();
        ASSERT_TRUE(journal.Append(a));
    }
    for (const char* name : {"ReceivedRecords.dat.q7GxZ2", "ReceivedRecords.dat.damaged"}) {
        QFile other(Folder.File(name));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("x");
    }
    TRecvJournal journal(File);
    EXPECT_EQ(journal.Replay().size(), 1);
    EXPECT_EQ(QDir(Folder.Path()).entryList(QDir::Files),
              (QStringList{"ReceivedRecords.dat", "ReceivedRecords.dat.damaged"}));
}

// The acknowledged entry of a unit's last record damaged at the end of the file: the file
// cannot tell whether the unit got its ACK (nor whether another unit did, whose last record
// lies before the damage too), so those last replies are uncertain.
TEST_F(RecvJournal, ADamagedAcknowledgedEntryLeavesTheLastRepliesUncertain) {
    TRecvDataClass x = Record(1, "x"), y = Record(2, "y");
    qint64 mark = 0;
    {
        TRecvJournal journal(File);
        journal.Replay();
        ASSERT_TRUE(journal.Append(x));
        ASSERT_TRUE(journal.Append(y));
        mark = QFileInfo(File).size();
        journal.Acknowledged(1, TReplyKind::Log);
    }
    ASSERT_NO_FATAL_FAILURE(Damage(mark + 8, '\xff'));
    TRecvJournal journal(File);
    EXPECT_EQ(journal.Replay().size(), 2);
    const QList<TLastReply> last = journal.LastReplies();
    ASSERT_EQ(last.size(), 2);
    for (const TLastReply& reply : last)
        EXPECT_TRUE(reply.Uncertain);
    EXPECT_EQ(LastFrames(journal), (QList<QByteArray>{x.Frame, y.Frame}));
}

// A record held for its unit's answer (an enrolment for its image) is handed over again at the
// next start, yet not as one that may have been stored: the record after it is. While it is
// held, the file is written again small, keeping it held; once it is done the file empties.
TEST_F(RecvJournal, AHeldRecordWaitsAcrossStartsAndCompactions) {
    TRecvDataClass enrolled = Record(1, "enrolled"), next = Record(2, "next");
    {
        TRecvJournal journal(File);
        journal.Replay();
        ASSERT_TRUE(journal.Append(enrolled));
        journal.Held(enrolled.JournalNumber);
        // Being stored when the program ended.
        ASSERT_TRUE(journal.Append(next));
    }
    {
        TRecvJournal journal(File);
        const QList<TRecvDataClass> replayed = journal.Replay();
        ASSERT_EQ(replayed.size(), 2);
        EXPECT_EQ(replayed[0].Frame, enrolled.Frame);
        EXPECT_FALSE(replayed[0].MayBeStored);
        EXPECT_TRUE(replayed[1].MayBeStored);
        EXPECT_TRUE(replayed[0].ReadBack && replayed[1].ReadBack);
        journal.Held(replayed[0].JournalNumber);
        journal.Done(replayed[1].JournalNumber);
        AppendHandled(journal, File, 2);
    }
    TRecvJournal journal(File);
    const QList<TRecvDataClass> replayed = journal.Replay();
    ASSERT_EQ(replayed.size(), 1);
    EXPECT_EQ(replayed[0].Frame, enrolled.Frame);
    EXPECT_FALSE(replayed[0].MayBeStored);
    journal.Done(replayed[0].JournalNumber);
    for (int unit = 1; unit <= 2; ++unit)
        journal.Acknowledged(unit, TReplyKind::Log);
    EXPECT_EQ(QFileInfo(File).size(), 0);
}

// A done or held mark the file does not take is reported, and nothing more is marked until the
// file is written again whole. Ended then, the file still says the records wait: the one being
// handled is the one that may have been stored, and no other.
TEST_F(RecvJournal, AMarkTheFileDoesNotTakeIsReported) {
    TRecvDataClass a = Record(1, "a"), enrolled = Record(2, "enrolled"), b = Record(3, "b");
    {
        TRecvJournal journal(File);
        journal.Replay();
        for (TRecvDataClass* record : {&a, &enrolled, &b})
            ASSERT_TRUE(journal.Append(*record));
        TFileSizeLimit full;
        ASSERT_TRUE(full.Set(QFileInfo(File).size()));
        EXPECT_FALSE(journal.Done(a.JournalNumber));
        EXPECT_FALSE(journal.ErrorString().isEmpty());
        EXPECT_FALSE(journal.Held(enrolled.JournalNumber));
        EXPECT_FALSE(journal.MakeWhole());
    }
    {
        TRecvJournal journal(File);
        const QList<TRecvDataClass> replayed = journal.Replay();
        EXPECT_EQ(Frames(replayed), (QList<QByteArray>{a.Frame, enrolled.Frame, b.Frame}));
        EXPECT_TRUE(journal.MakeWhole());
        EXPECT_TRUE(journal.Done(replayed.value(0).JournalNumber));
        EXPECT_TRUE(journal.Held(replayed.value(1).JournalNumber));
    }
    TRecvJournal journal(File);
    const QList<TRecvDataClass> replayed = journal.Replay();
    ASSERT_EQ(replayed.size(), 2);
    EXPECT_EQ(replayed[0].Frame, enrolled.Frame);
    EXPECT_FALSE(replayed[0].MayBeStored);
    EXPECT_TRUE(replayed[1].MayBeStored);
}

// A record's entry damaged while its done mark is whole, in a file that cannot be copied aside
// (and so is not written again): the next record is numbered after the mark, so the mark does
// not take it for done, and it is handed over at the next start.
TEST_F(RecvJournal, AMarkOfADamagedRecordTakesNoNewRecord) {
    TRecvDataClass old = Record(1, "old"), next = Record(2, "next");
    {
        TRecvJournal journal(File);
        journal.Replay();
        ASSERT_TRUE(journal.Append(old));
        ASSERT_TRUE(journal.Done(old.JournalNumber));
    }
    ASSERT_NO_FATAL_FAILURE(Damage(14, 'X'));
    ASSERT_TRUE(QDir(Folder.Path()).mkdir("ReceivedRecords.dat.damaged"));
    {
        TRecvJournal journal(File);
        EXPECT_TRUE(journal.Replay().isEmpty());
        EXPECT_GT(journal.SkippedBytes(), 0);
        EXPECT_TRUE(journal.DamagedCopy().isEmpty());
        ASSERT_TRUE(journal.Append(next));
        EXPECT_GT(next.JournalNumber, old.JournalNumber);
    }
    TRecvJournal journal(File);
    EXPECT_EQ(Frames(journal.Replay()), QList<QByteArray>{next.Frame});
}

// A record held for its unit's answer whose unit has already shown the ACK of it stays
// acknowledged when the file is written again small: after a start it is no reply the unit may
// send again, and an equal record from the unit is a new one.
TEST_F(RecvJournal, ARewriteKeepsAcknowledgedMarks) {
    TRecvDataClass enrolled = Record(1, "enrolled");
    QByteArray last;
    {
        TRecvJournal journal(File);
        journal.Replay();
        ASSERT_TRUE(journal.Append(enrolled));
        ASSERT_TRUE(journal.Held(enrolled.JournalNumber));
        journal.Acknowledged(1, TReplyKind::Log);
        // Written again small meanwhile.
        last = AppendHandled(journal, File, 2);
    }
    TRecvJournal journal(File);
    const QList<TRecvDataClass> replayed = journal.Replay();
    ASSERT_EQ(replayed.size(), 1);
    EXPECT_EQ(replayed[0].Frame, enrolled.Frame);
    EXPECT_EQ(LastFrames(journal), QList<QByteArray>{last});
}
