#pragma once

#include "protocol/UnitFrame.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <deque>
#include <utility>

class QTcpSocket;

namespace reruzida {

class TDM1;
class TJobLine;

// An image read (RRR) sent to a unit and not yet answered; Client is the TCP client that
// asked, or none when the answer goes to the two answer windows. Enrolments are the enrolment
// records that wait for its answer in the received-records file; Reported, whether the error
// log says that they wait for the unit.
struct TImageRead {
    int Unit = 0;
    QString Code;
    QPointer<QTcpSocket> Client;
    QList<TRecvDataClass> Enrolments{};
    bool Reported = false;
};

// A removal (RDR) sent to a unit and not yet answered.
struct TRemovalSent {
    int Unit = 0;
    QString Code;
};

// The answer to a read: code + "," + unit, or "," + unit when the person is not registered
// there. It goes to the TCP client that asked when it is still connected, else by
// CD_READ_IMAGE_REPLY to the two answer windows.
void SendImageAnswer(const QString& code, const TImageRead& read);

// The removals and image reads sent to the units whose answers come later, as received
// records: what is sent, and what an answer finds of what asked for it.
//
// A removal is kept in M_使用認証機: the person's row for the unit marked 削除 until the unit
// confirms it with RDA, which deletes the row. A row that another program marked, or one kept
// while the unit was away, is sent again whenever its unit is found and with every expiry
// tick, also after a restart.
//
// The send queue holds each present unit's own removals only, RemovalShare at most, taken in
// turn unit by unit, each unit's marks by person code (the table keeps no time of marking): a
// unit with thousands of marks, or one that fell silent after the scan, holds back no other
// unit's removals. A removal sent is
// awaited until its unit answers; the line takes a unit's commands in the order they were
// sent, so those sent to it before the one it answered, still unanswered, never will be.
class TAwaitedAnswers {
public:
    // Removals of one unit in the send queue at most (about one second of the line), once it
    // has answered one since it was found; until then, and while it owes the answer to one
    // that left the queue, it has one at a time, so a unit switched off costs the others one
    // silence at a time.
    static constexpr int RemovalShare = 3;

    TAwaitedAnswers(TDM1& dm1, TJobLine& line);
    TAwaitedAnswers(const TAwaitedAnswers&) = delete;
    TAwaitedAnswers& operator=(const TAwaitedAnswers&) = delete;

    // Keeps the removal of the person from the unit: its rows are marked 削除, or one such row
    // is inserted when the person has none there. Raises when it cannot be kept, and
    // EConvertError for an empty code (a request line ",3", or a unit's RWA without a code),
    // keeping nothing.
    void KeepRemoval(int unit, const QString& code);
    // Queues RDR for the rows marked 削除 of the unit (0: of every present unit) that are not
    // sent yet, within each unit's share. The next follow as the units answer.
    void SendPendingRemovals(int unit = 0);
    // The same, and a removal sent whose answer did not come is sent again (the expiry tick).
    void SendRemovalsAgain();
    // The unit was found: what was sent to it before is not answered any more, and goes again
    // as for UnitBack; its marks go out with the other units'.
    void UnitFound(int unit);
    // The unit answered again after it fell silent: the image reads noted for it that are not
    // on their way and the removals sent to it meanwhile will not be answered, so they go out
    // again.
    void UnitBack(int unit);
    // Queues RDR for the person on the unit and notes it as sent.
    void SendRemoval(int unit, const QString& code);
    // The person an RDA of the unit is about: `code`, or for an empty code the oldest removal
    // sent to the unit (empty when none); either is no longer awaited, nor are the unanswered
    // ones sent to the unit before it.
    QString TakeRemovalSent(int unit, const QString& code);
    // Before the program ends: no removal counts as sent any more.
    void ForgetRemovalsSent();

    // Queues RRR for the person on the unit and notes the read, for `client` when a TCP client
    // asked; false when it was not queued. A read for the same person there is replaced, and
    // the enrolments that waited for it wait for this one.
    bool ReadImage(int unit, const QString& code, QTcpSocket* client = nullptr);
    // Notes the read that the enrolment record waits for, with the record, joining the read
    // noted for the person there, and queues RRR unless that one is on its way. A record read
    // back at a start waits for its unit to be found first: the answer to the earlier run's
    // read may be among the records read back after it. False when RRR could not be queued;
    // nothing is noted then.
    bool ReadEnrolledImage(int unit, const QString& code, const TRecvDataClass& enrolment);
    // The read that an RRA from `unit` carrying `code` answers, taken off the list: the one for
    // that code, or for an empty code the oldest on that unit; none noted gives {unit, code}.
    TImageRead TakeImageRead(int unit, const QString& code);
    // The same read, left on the list.
    TImageRead ImageReadFor(int unit, const QString& code);
    // Tells the error log, once a read, of the reads that enrolments wait for and that are not
    // on their way: their unit did not answer, or has not been found.
    void ReportReadsWaiting();

private:
    void SendRemovals(int unit, bool again);
    bool IsQueued(const TRemovalSent& sent) const;
    bool IsQueued(const TImageRead& read) const;
    // Forgets the removals sent to the unit that are off the line, among the first `count`
    // sent.
    void ForgetRemovalsPast(int unit, std::size_t count);

    TDM1& FDM1;
    TJobLine& FLine;
    // Removals sent and not yet answered, in the order sent, each (unit, code) once: those in
    // the send queue, those on their way back, and those their unit did not answer.
    std::deque<TRemovalSent> FRemovalsSent;
    // The units that answered a removal since they were found.
    QSet<int> FAnswering;
    // Image reads sent and not yet answered, oldest first, each (unit, code) once.
    std::deque<TImageRead> FImageReads;
    // The units found since the start.
    QSet<int> FFound;
};

} // namespace reruzida
