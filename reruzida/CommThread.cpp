/*
 * Runs the unit protocol on the serial line in a thread of its own and holds what it receives.
 * TCommThread opens the COM port, trying again every PortRetryMs until it opens or the thread is
 * interrupted. It then loops: it writes the rules' next frame when no reply is awaited, and
 * otherwise feeds the rules the bytes waiting on the port. Through the TCommLink overrides, the
 * rules hand frames to Keep, which pushes them into the shared TRecvDataList and posts
 * WM_RECV_DATA to the owner window. TRecvDataList guards its queue, last replies and journal with
 * one mutex, since the protocol thread pushes while the window thread pops and marks.
 */
#include "CommThread.h"

#include "ErrorLog.h"

#include "base/DateTime.h"

#include <QCoreApplication>

namespace reruzida {

namespace {

// The port dialog offers COM1 to COM4; anything else stored means port 1.
int ReadPortNumber() {
    const int port = ReadCommSetting();
    return port >= 1 && port <= 4 ? port : 1;
}

// Writes the exception being handled to the error log, through the window thread, which
// owns the log; the protocol thread goes on.
void LogSwallowed(const QString& where) {
    QString what;
    try {
        // Rethrows the exception being handled, so this may only be called from inside a catch
        // block; with no active exception, the rethrow calls std::terminate.
        throw;
    } catch (const Exception& e) {
        what = e.Message();
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = "unknown exception";
    }
    LogFromThread("通信スレッド: " + where + ": " + what);
}

} // namespace

int TRecvDataList::Open(const QString& fileName) {
    std::lock_guard lock(FLock);
    if (FJournalFile == fileName)
        return 0;
    FJournalFile = fileName;
    // The old journal and fault go before the new file is read, so an empty name leaves a list
    // that keeps records in memory only, with no fault.
    FJournal.reset();
    FFault.clear();
    if (fileName.isEmpty())
        return 0;
    FJournal = std::make_unique<TRecvJournal>(fileName);
    const QList<TRecvDataClass> replayed = FJournal->Replay();
    if (FJournal->SkippedBytes() > 0)
        ErrorLog().WriteErrorLog(
            "受信記録ファイルの壊れた部分 " + QString::number(FJournal->SkippedBytes()) +
                "バイトを飛ばし、残りの記録" + QString::number(replayed.size()) + "件を読みました" +
                (FJournal->DamagedCopy().isEmpty()
                     ? QString()
                     : " (元のファイル: " + FJournal->DamagedCopy() + ")"),
            Now());
    // Replayed records go before any pushed since, which keeps the queue oldest first.
    FRecords.insert(FRecords.begin(), replayed.begin(), replayed.end());
    // Restores each unit's last replies so that a repeat of one, as a unit's first frame after a
    // start, counts as a resend; those the file marked uncertain are taken again with a log line.
    for (const TLastReply& last : FJournal->LastReplies()) {
        const TSlot slot{last.Record.UnitId, last.Kind};
        FLastReplies[slot] = last.Record.Frame;
        if (last.Uncertain)
            FUncertain.insert(slot);
    }
    return int(replayed.size());
}

TRecvDataList::TPushed TRecvDataList::Push(TRecvDataClass record) {
    std::lock_guard lock(FLock);
    const TSlot slot{record.UnitId, KindOfReply(record.Command)};
    const auto last = FLastReplies.find(slot);
    const bool same = last != FLastReplies.end() && last->second == record.Frame;
    // For example, unit 3 sends the same LRA frame twice and its slot is certain: the second Push
    // returns Resend and writes nothing.
    if (same && !FUncertain.contains(slot)) {
        LogFromThread("認証機" + QString::number(record.UnitId) +
                      "が受信済みの記録を再送したため破棄しました: " + record.Text());
        // Whatever the unit answers a poll with, it holds no command answer to send again.
        if (slot.second == TReplyKind::Log)
            Acknowledged({record.UnitId, TReplyKind::Answer});
        return TPushed::Resend;
    }
    // The journal entry is written before the record joins the queue; NotKept makes Keep return
    // false, so the unit gets no ACK.
    if (FJournal && !FJournal->Append(record)) {
        const QString fault = "受信記録ファイルに書き込めないため、認証機の記録を受け取れません: " +
                              FJournal->ErrorString();
        // Only the change from no fault to a fault is logged; later failures just replace the
        // text.
        if (FFault.isEmpty())
            LogFromThread(fault);
        FFault = fault;
        return TPushed::NotKept;
    }
    if (!FFault.isEmpty())
        LogFromThread("受信記録ファイルに再び書き込めるようになりました");
    FFault.clear();
    if (same)
        LogFromThread("受信記録ファイルが壊れていて再送か分からないため、認証機" +
                      QString::number(record.UnitId) +
                      "の記録を受け取りました (二重なら一方を削除してください): " + record.Text());
    // The journal's entry of a log record says by itself that the unit's last answer is
    // acknowledged.
    if (slot.second == TReplyKind::Log) {
        FLastReplies.erase({record.UnitId, TReplyKind::Answer});
        FUncertain.erase({record.UnitId, TReplyKind::Answer});
    }
    // The slot now holds this frame as certain, so an identical next push is a resend.
    FUncertain.erase(slot);
    FLastReplies[slot] = record.Frame;
    FRecords.push_back(record);
    return TPushed::Kept;
}

void TRecvDataList::NothingToSend(int unit) {
    std::lock_guard lock(FLock);
    Acknowledged({unit, TReplyKind::Log});
    Acknowledged({unit, TReplyKind::Answer});
}

// Only an answer to the unit's last command of its kind can be sent again: one to a command
// sent since is another, even byte for byte the same.
void TRecvDataList::CommandSent(int unit, const QByteArray& command) {
    std::lock_guard lock(FLock);
    const TSlot slot{unit, TReplyKind::Answer};
    const auto last = FLastReplies.find(slot);
    // A reply's letters are its command's first two and "A".
    if (last != FLastReplies.end() && FrameCommand(last->second) == command.left(2) + "A") {
        FLastReplies.erase(last);
        FUncertain.erase(slot);
    }
}

// The file is told even of a reply no longer awaited as a resend (CommandSent): it keeps the
// reply until the unit shows the ACK.
void TRecvDataList::Acknowledged(TSlot slot) {
    // Runs under the caller's FLock.
    FUncertain.erase(slot);
    FLastReplies.erase(slot);
    if (FJournal)
        FJournal->Acknowledged(slot.first, slot.second);
}

QString TRecvDataList::Fault() {
    std::lock_guard lock(FLock);
    return FFault;
}

bool TRecvDataList::Done(const TRecvDataClass& record) {
    std::lock_guard lock(FLock);
    return !FJournal || FJournal->Done(record.JournalNumber);
}

bool TRecvDataList::Held(const TRecvDataClass& record) {
    std::lock_guard lock(FLock);
    return !FJournal || FJournal->Held(record.JournalNumber);
}

bool TRecvDataList::Markable() {
    std::lock_guard lock(FLock);
    return !FJournal || FJournal->MakeWhole();
}

QString TRecvDataList::JournalError() {
    std::lock_guard lock(FLock);
    return FJournal ? FJournal->ErrorString() : QString();
}

bool TRecvDataList::Pop(TRecvDataClass& record, bool readBack) {
    std::lock_guard lock(FLock);
    // With readBack, Pop stops at the first record not read back, so the records replayed at the
    // start are drained before any newer one is handed out.
    if (FRecords.empty() || (readBack && !FRecords.front().ReadBack))
        return false;
    record = FRecords.front();
    FRecords.pop_front();
    return true;
}

TCommThread::TCommThread(QObject* owner, TRecvDataList& received, TUnitPresence& unitPresent,
                         std::shared_ptr<TUnitStateWriter> stateWriter)
    : FOwner(owner), FPortNumber(ReadPortNumber()), FReceived(received),
      FStateWriter(std::move(stateWriter)), FRules(*this, FQueue, unitPresent) {}

bool TCommThread::IsStopped() {
    std::lock_guard lock(FLock);
    return FStopped;
}

void TCommThread::SetStopped(bool value) {
    std::lock_guard lock(FLock);
    FStopped = value;
}

void TCommThread::Execute() {
    // The queue opens first so that commands can be queued. At the end, the port closes before the
    // queue and the stopped flag, so once IsStopped is true the port is closed.
    FQueue.SetOpen(true);
    SetStopped(false);
    FRules.Start();
    if (OpenPortUntilStopped())
        Loop();
    FPort.Close();
    FQueue.SetOpen(false);
    SetStopped(true);
}

void TCommThread::Loop() {
    FRules.BeginScan();
    try {
        // Every unit is marked stopped as the scan begins. A failure here is logged and the scan
        // goes on.
        if (FStateWriter)
            FStateWriter->StopAllUnits();
    } catch (...) {
        LogSwallowed("entranceState");
    }
    while (!isInterruptionRequested()) {
        try {
            // Each pass either sends or reads, never both, and then sleeps StepTime. With 100 ms,
            // a frame's first read comes at least 100 ms after it is written.
            if (!FRules.AwaitsReply()) {
                FPort.Write(FRules.Next());
                FRules.Sent(GetTickCount());
            } else
                FRules.Receive(GetTickCount(), ReadWaiting());
        } catch (...) {
            LogSwallowed("unit " + QString::number(FRules.Destination()));
        }
        msleep(ulong(StepTime));
    }
}

// Everything waiting is read, so the port's queue is empty afterwards.
QByteArray TCommThread::ReadWaiting() {
    const int waiting = FPort.InCount();
    if (waiting <= 0)
        return {};
    QByteArray bytes(waiting, '\0');
    // A negative return from Read truncates to an empty array, and a short read keeps only the
    // bytes read.
    bytes.truncate(std::max(FPort.Read(bytes.data(), waiting, waiting), 0));
    return bytes;
}

bool TCommThread::OpenPortUntilStopped() {
    while (!isInterruptionRequested()) {
        if (OpenPort() && FPort.Opened()) {
            // A line is logged only after earlier failures, since PortFault is empty on a first
            // successful open.
            if (!PortFault().isEmpty())
                LogFromThread("通信ポートCOM" + QString::number(FPortNumber) + "を開きました");
            SetPortFault({});
            return true;
        }
        const QString fault =
            "通信ポートCOM" + QString::number(FPortNumber) + " (" + PortDevicePath(FPortNumber) +
            ") を開けません: " +
            (FPort.SystemError().isEmpty() ? FPort.LastError() : FPort.SystemError());
        // Logging only a changed message keeps a port that stays busy to one line, not one every 3
        // seconds.
        if (fault != PortFault())
            LogFromThread(fault);
        SetPortFault(fault);
        // The wait is cut into StepTime steps of at least 1 ms so that interruption ends it within
        // one step; with 100 ms and 3000 ms, that is 30 sleeps.
        for (int waited = 0; waited < PortRetryMs && !isInterruptionRequested();
             waited += std::max(StepTime, 1))
            msleep(ulong(std::max(StepTime, 1)));
    }
    return false;
}

QString TCommThread::PortFault() {
    std::lock_guard lock(FLock);
    return FPortFault;
}

void TCommThread::SetPortFault(const QString& fault) {
    std::lock_guard lock(FLock);
    FPortFault = fault;
}

bool TCommThread::OpenPort() {
    static const QList<int> bauds = {600,   1200,  2400,  4800,  9600,  14400,
                                     19200, 38400, 56000, 57600, 115200};
    const QString parity = FParity.size() >= 2 ? FParity.toUpper().left(1) : "N";
    // Any setting out of range makes the open fail without touching the port.
    if (FPortNumber < 1 || FPortNumber > 8 || !bauds.contains(FBaud) ||
        !QString("EMNOS").contains(parity) || FDataBits < 4 || FDataBits > 8 || FStopBits < 0 ||
        FStopBits > 2)
        return false;
    // With the defaults, this gives "COM1:9600,N,8,0".
    const QString mode = QString("COM%1:%2,%3,%4,%5")
                             .arg(FPortNumber)
                             .arg(FBaud)
                             .arg(parity)
                             .arg(FDataBits)
                             .arg(FStopBits);
    try {
        // An exception from the driver counts as a failed open, and the caller reports the
        // driver's error text.
        return FPort.OpenMode(mode);
    } catch (...) {
        return false;
    }
}

bool TCommThread::Keep(const QByteArray& frame) {
    TRecvDataClass record;
    // The source byte is read as unsigned, so unit IDs above 127 stay positive.
    record.UnitId = uint8_t(frame[SourceOffset]);
    record.Command = FrameCommand(frame);
    record.Frame = frame.left(TRecvDataClass::MaxFrame);
    const TRecvDataList::TPushed pushed = FReceived.Push(record);
    // Only a kept record wakes the window. A resend still returns true so that the unit gets its
    // ACK, while NotKept returns false.
    if (pushed == TRecvDataList::TPushed::Kept)
        PostMessage(FOwner, WM_RECV_DATA, 0, 0);
    return pushed != TRecvDataList::TPushed::NotKept;
}

// A failing unit table must not end the scan: the unit is there all the same.
void TCommThread::Found(int unit) {
    try {
        if (FStateWriter)
            FStateWriter->UnitFound(unit);
    } catch (...) {
        LogSwallowed("entranceState");
    }
}

void TCommThread::Post(int message, int unit) {
    // The unit goes in wParam; lParam is unused.
    PostMessage(FOwner, message, WPARAM(unit), 0);
}

// Posted, not sent: the line must not wait while the window thread waits for a lock.
void TCommThread::Led(int unit, LPARAM colour) {
    PostMessage(FOwner, WM_UNIT_LED, WPARAM(unit), colour);
}

} // namespace reruzida
