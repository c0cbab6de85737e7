#pragma once

#include "Handles.h"
#include "Running.h"

#include <memory>
#include <thread>

// The failure of a statement that stopped with the storage's error being handled.
ReadFailure CurrentFailure(const SqlStatement& statement, const SqlConnection& db,
                           bool inTransaction);

// Reads the rest of a long query's rows into its result on a thread of its own, so that the
// client fetches the first rows while the last are still read, and SQLite's read lock is let
// go as soon as before. The connection is the reader's until it ends: every other call on the
// connection waits for that (by destroying it), except the reading statement's cursor calls.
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
