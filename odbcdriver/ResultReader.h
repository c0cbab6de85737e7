#pragma once

// A long result handed over from the client's call to a reader
// ===============================================================
//
// A query's first rows are read by the call that runs it (RowsReadAtExecution). When rows are
// left, the call gives the statement, with its Running, to a ResultReader, which reads the rest
// on a thread of its own while the client fetches the first. Who may touch what, and when:
//
// R1. One writer. The executing call writes the result until OdbcResult::ReadOn; from then on
//     only the reader thread does (AddRow, Finish); a reader starts only on a result read on
//     (checked as it starts). Of the statement the reader steps Prepared and, at its end,
//     writes RowCount; of the connection it uses Db. The result's columns are described before
//     it starts and never change (a result whose columns are described by their values is read
//     whole at execution, never read on).
// R2. The connection is the reader's. dbc->Reader is set and ended under dbc->Lock, which every
//     call holds (EntryPoint::Hold). A call that meets a reader ends it before it goes on: it
//     waits for the last row, or stops the reading first when it drops the reading statement's
//     result or disconnects (ReadOn::Stop). Only calls that leave the result and the connection
//     as they are go ahead beside it (ReadOn::Share): on the reading statement, a fetch and the
//     calls that read or set its attributes and bindings; on it or its connection, reading
//     diagnostics. So no other statement runs on the connection meanwhile, SQLite's read lock lasts
//     no longer than the reading, and the result, its statement and the connection's Db are never
//     dropped, replaced or freed under the reader (checked in DriverStatement::CloseCursor and
//     SetResult, in SQLFreeHandle and in SQLDisconnect).
// R3. Publication. Rows 1 to OdbcResult::RowCount() are whole and never change again. The reader
//     publishes them every PublishStep rows and all of them at its end, by an atomic store that
//     the client's load pairs with. Cells and bytes live in blocks that never move, found
//     through FChunks, whose entries are written before the rows in them are published. So a
//     client reads a published row without a lock while later rows come, and never one past
//     them (checked in OdbcResult::Value).
// R4. The end. Finish writes why the reading stopped (ReadFailure) before it says the result is
//     whole, and Failure() is read only after that; no row follows Finish (checked in
//     OdbcResult::RowAdded and Finish). RowCount is written after Finish and read by
//     SQLRowCount, which waits for the reader (R2). A failure of the rows read on comes with the
//     first fetch past the last row read, never with a fetch inside them.
// R5. Waiting. A fetch that needs rows not yet published waits (OdbcResult::Await) until they
//     are, or the result is whole. It says that it waits (FWaiting) before it looks a last time
//     under FLock, and the reader looks at FWaiting after each publication, so one of the two
//     sees the other: no wake-up is lost.
// R6. Stop, cancel, time-out. The reader keeps the statement's Running until its last row, so
//     the query time-out still ends the reading and SQLCancel (DriverStatement::Interrupt, which
//     takes no dbc->Lock) interrupts it; ResultReader::Stop does the same for a call that drops
//     the result: closing, freeing, preparing or running the statement again, disconnecting.
//     The reading then ends as a failed one (R4), HY008 or HYT00, its statement reset, so
//     SQLite's locks are let go at once.
// R7. Where no thread can be made, the executing call reads the rest itself, as it reads a short
//     result, still under the time-out and SQLCancel.

#include "Handles.h"
#include "Running.h"

#include <memory>
#include <thread>

// The failure of a statement that stopped with the storage's error being handled.
ReadFailure CurrentFailure(const SqlStatement& statement, const SqlConnection& db,
                           bool inTransaction);

// Reads the rest of a long query's rows into its result on a thread of its own, so that the
// client fetches the first rows while the last are still read, and SQLite's read lock is let
// go as soon as before. The connection is the reader's until it ends (R1-R7 above).
class ResultReader {
public:
    // The statement's execution goes on in `running`; its result has rows still to read, the
    // statement standing on the first of them.
    ResultReader(OdbcStatement* st, std::unique_ptr<Running> running);
    // Waits for the last row, or for the reading to end once stopped.
    ~ResultReader();
    ResultReader(const ResultReader&) = delete;
    ResultReader& operator=(const ResultReader&) = delete;

    bool Reads(const OdbcHandle* h) const { return h == FStatement; }
    // Ends the reading at once, as SQLCancel does: for a call that drops the result.
    void Stop();

private:
    static void ReadRest(OdbcStatement* st, bool inTransaction);

    OdbcStatement* FStatement;
    std::unique_ptr<Running> FRunning; // the reading's, ended with its last row
    std::thread FThread;
};
