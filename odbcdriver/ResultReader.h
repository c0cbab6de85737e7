#pragma once

// A long result handed over from the client's call to a reader
// ===============================================================
//
// A query's first rows are read by the call that runs it, as many as fit the room ahead of a
// client (OdbcResult::AheadRows rows, AheadBytes bytes). When rows are left, the call gives the
// statement, with its Running, to a ResultReader, which reads the rest on a thread of its own
// while the client fetches the first, never more than that room past the rows the client asked
// for: memory stays the same however long the result. Who may touch what, and when:
//
// R1. One writer. The executing call writes the result until OdbcResult::ReadOn; from then on
//     only the reader thread does (AddRow, letting rows go, Finish), and once the result is
//     whole the client again (letting rows go, R7); a reader starts only on a result read on
//     (checked as it starts). Of the statement the reader steps Prepared; of the connection it
//     uses Db. The result's columns are described before it starts and never change (a result
//     whose columns are described by their values is read whole at execution, never read on).
// R2. The connection is the reader's. dbc->Reader is set and ended under dbc->Lock, which every
//     call holds (EntryPoint::Hold). A call that meets a reader ends it before it goes on: it
//     has the reader read every row left without waiting for the client (ReadAll) and waits
//     for the last one, or stops the reading first when it drops the reading statement's
//     result or disconnects (ReadOn::Stop). Only calls that leave the result and the connection
//     as they are go ahead beside it (ReadOn::Share): on the reading statement, a fetch, its
//     row count and the calls that read or set its attributes, bindings and cursor name; on it
//     or its connection, reading diagnostics. So no other statement runs on the connection
//     meanwhile, and the result, its statement and the connection's Db are never dropped,
//     replaced or freed under the reader (checked in DriverStatement::CloseCursor and
//     SetResult, in SQLFreeHandle and in SQLDisconnect). SQLite's read lock lasts as long as
//     the reading: until the client has come within the room of the last row, closes the
//     cursor, or makes another call that needs the connection.
// R3. Publication. Rows 1 to OdbcResult::RowCount() are whole and never change again. The reader
//     publishes them every PublishStep rows and all of them at its end, by an atomic store that
//     the client's load pairs with. Cells and bytes live in blocks that never move, found
//     through FChunks, whose entries are written before the rows in them are published. So a
//     client reads a published row without a lock while later rows come, and never one past
//     them, nor one it has let go (R7) (checked in OdbcResult::Value).
// R4. The end. Finish writes why the reading stopped (ReadFailure) before it says the result is
//     whole, and Failure() is read only after that; no row follows Finish (checked in
//     OdbcResult::RowAdded and Finish). SQLRowCount answers -1 until then (and after a failure),
//     the rows once the result is whole (OdbcResult::Count). A failure of the rows read on comes
//     with the first fetch past the last row read, never with a fetch inside them.
// R5. Waiting for rows. A fetch that needs rows not yet published waits (OdbcResult::Await)
//     until they are, or the result is whole. It says that it waits (FWaiting) before it looks
//     a last time under FLock, and the reader looks at FWaiting after each publication, so one
//     of the two sees the other: no wake-up is lost. The reader publishes every row it has read
//     before it waits itself (R6), so the two never wait for each other.
// R6. Waiting for room. Each fetch first tells the reader the last row it needs (FDemand; a
//     rowset counted from the end needs every row). The reader stops once the room past that
//     row is full and waits (AwaitRoom) until the client has fetched half of it. It says that
//     it waits (FReaderWaiting), and from which demand on it would go on (FGoOnAt), before it
//     looks a last time at the demand under FLock; the client raises the demand before it looks
//     at FReaderWaiting, so one of the two sees the other. ReadAll (R2) and Stop (R8) wake it
//     whatever the demand. The time it waits is not counted against the query time-out
//     (Running::Paused): the time-out bounds the reading's own time, as it did when the reader
//     never waited.
// R7. Letting go. A forward-only cursor never moves back (a fetch in any other direction is
//     refused, and the cursor's type does not change while a result is open), so each of its
//     fetches tells the result the first row it may still read (Forget, an atomic store the
//     writer's load pairs with). Whoever writes the result lets go of the blocks that hold
//     only rows before it: the reader at its next publication and before it waits for room,
//     the client once the result is whole. A block of bytes goes once its last value's row is
//     let go; the last one, which takes the next values, stays. Block numbers go round the
//     chunks, so a result of any length fits them.
// R8. Stop, cancel, time-out. The reader keeps the statement's Running until its last row, so
//     the query time-out still ends the reading and SQLCancel (DriverStatement::Interrupt, which
//     takes no dbc->Lock) interrupts it and wakes a reader waiting for room; ResultReader::Stop
//     does the same for a call that drops the result: closing, freeing, preparing or running the
//     statement again, moving past its result, disconnecting. The reading then ends as a failed
//     one (R4), HY008 or HYT00, its statement reset, so SQLite's locks are let go at once.
// R9. Where no thread can be made, the executing call reads the rest itself, as it reads a short
//     result, still under the time-out and SQLCancel.

#include "Handles.h"
#include "Running.h"

#include <memory>
#include <thread>

// The failure of a statement that stopped with the storage's error being handled.
ReadFailure CurrentFailure(const SqlStatement& statement, const SqlConnection& db,
                           bool inTransaction);

// Reads the rest of a long query's rows into its result on a thread of its own, so that the
// client fetches the first rows while the next are read, a room's worth ahead of the client.
// The connection is the reader's until it ends (R1-R9 above).
class ResultReader {
public:
    // The statement's execution goes on in `running`; its result has rows still to read, the
    // statement standing on the first of them.
    ResultReader(OdbcStatement* st, std::unique_ptr<Running> running);
    // Has the rest read without waiting for the client, and waits for the last row, or for the
    // reading to end once stopped.
    ~ResultReader();
    ResultReader(const ResultReader&) = delete;
    ResultReader& operator=(const ResultReader&) = delete;

    bool Reads(const OdbcHandle* h) const { return h == FStatement; }
    // Ends the reading at once, as SQLCancel does: for a call that drops the result.
    void Stop();

private:
    void ReadRest(bool inTransaction);

    OdbcStatement* FStatement;
    std::unique_ptr<Running> FRunning; // the reading's, ended with its last row
    std::thread FThread;
};
