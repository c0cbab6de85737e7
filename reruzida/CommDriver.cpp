/*
 * Driver functions the window thread calls on a TCommDriver. DrvOpen checks that the
 * received-records file's folder is held, replays the kept records as WM_RECV_DATA messages and
 * then starts the protocol thread. DrvClose interrupts that thread and waits for it. Commands go
 * through the thread's queue with the code padded to its field, and records are popped from
 * Received, which outlives the thread. Without a running thread, the queue calls give false, zero
 * or empty.
 */
#include "CommDriver.h"

#include "ErrorLog.h"

#include "base/Text.h"

#include <QFileInfo>

namespace reruzida {

// An unset, unparsable or out-of-range value gives 100: for example "0" or "250" gives 100, while
// "20" gives 20.
int ProgramStepTime() {
    bool ok = false;
    const int set = qEnvironmentVariableIntValue(TestStepTimeVariable, &ok);
    return ok && set >= 1 && set <= 100 ? set : 100;
}

namespace {

// Whether this copy may read and write the received-records file of `setup`: none named, or
// its folder held.
bool MayUseJournal(const TDrvSetup& setup) {
    return setup.JournalFile.isEmpty() ||
           (setup.DataLock && setup.DataLock->Holds(QFileInfo(setup.JournalFile).absolutePath()));
}

} // namespace

bool DrvOpen(TCommDriver& driver, QObject* window, const TDrvSetup& setup) {
    // A second open while the thread runs returns true without replaying the file again.
    if (driver.Thread)
        return true;
    if (!MayUseJournal(setup)) {
        ErrorLog().WriteErrorLog("データフォルダーを確保していないため、受信記録ファイル " +
                                     setup.JournalFile + " を読まず、通信を始めません",
                                 Now());
        return false;
    }
    // Received.Open returns how many kept records it read back; each gets one message, so the
    // window pulls each one with DrvReadData.
    for (int replayed = driver.Received.Open(setup.JournalFile); replayed > 0; --replayed)
        PostMessage(window, WM_RECV_DATA, 0, 0);
    driver.Thread = std::make_unique<TCommThread>(window, driver.Received, driver.UnitPresent,
                                                  setup.StateWriter);
    driver.Thread->StepTime = setup.StepTime;
    driver.Thread->start(QThread::LowPriority);
    return true;
}

bool DrvClose(TCommDriver& driver) {
    if (!driver.Thread)
        return false;
    // requestInterruption only asks the thread to stop; the loop polls IsStopped every 50 ms
    // before wait() joins the thread.
    driver.Thread->requestInterruption();
    // The thread waits for nothing of the window thread, so it stops within a step.
    while (!driver.Thread->IsStopped())
        QThread::msleep(50);
    driver.Thread->wait();
    driver.Thread.reset();
    return true;
}

void DrvRescan(TCommDriver& driver) {
    if (driver.Thread)
        driver.Thread->RequestRescan();
}

bool DrvSendCommand(TCommDriver& driver, int unitId, const QByteArray& command, const QString& code,
                    const QByteArray& tail) {
    // A code longer than CodeFieldSize bytes in CP932 is refused before queueing, not cut short.
    if (!driver.Thread || CP932Length(code) > CodeFieldSize)
        return false;
    return driver.Thread->QueueCommand({unitId, command, CodeField(code) + tail});
}

bool DrvReadData(TCommDriver& driver, TRecvDataClass& buffer) {
    buffer = TRecvDataClass();
    return driver.Received.Pop(buffer);
}

QString DrvPortFault(TCommDriver& driver) {
    return driver.Thread ? driver.Thread->PortFault() : QString();
}

QString DrvJournalFault(TCommDriver& driver) {
    return driver.Received.Fault();
}

TSendCommand DriverQueue(TCommDriver& driver) {
    // The lambda captures `driver` by reference, so the driver must outlive the returned function.
    return [&driver](int unit, const QByteArray& command, const QString& code,
                     const QByteArray& tail) {
        return DrvSendCommand(driver, unit, command, code, tail);
    };
}

bool TCommDriver::IsValidUnit(int unit) const {
    // IsUnitId is checked first, so UnitPresent is indexed only within its range.
    return IsUnitId(unit) && UnitPresent[unit].load();
}

int TCommDriver::QueuedCount(const QByteArray& command) const {
    return Thread ? Thread->QueuedCount(command) : 0;
}

bool TCommDriver::IsQueued(int unitId, const QByteArray& command, const QString& code) const {
    return Thread && Thread->IsQueued({unitId, command, CodeField(code)});
}

bool TCommDriver::RecordDone(const TRecvDataClass& record) {
    return Received.Done(record);
}

bool TCommDriver::RecordHeld(const TRecvDataClass& record) {
    return Received.Held(record);
}

} // namespace reruzida
