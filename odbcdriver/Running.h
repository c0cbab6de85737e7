#pragma once

#include "Handles.h"

// While alive, the statement's execution (from its preparation, when the call prepares it)
// runs: it ends at the statement's query time-out, and SQLCancel from another thread
// interrupts it. A query's rows read on after the call keep it until the last row; the time
// its reader waits for the client does not count.
class Running {
public:
    explicit Running(OdbcStatement* st)
        : FSt(st), FLimit(*st->Dbc->Db, int(qMin<SQLULEN>(st->QueryTimeout, 86400) * 1000)) {
        const std::lock_guard lock(st->Dbc->RunningLock);
        st->Dbc->Running = st;
    }
    ~Running() {
        const std::lock_guard lock(FSt->Dbc->RunningLock);
        FSt->Dbc->Running = nullptr;
        FSt->Dbc->ReadingOn = nullptr;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // The execution goes on as the reading of the rest of `result` on another thread.
    void ReadsOn(OdbcResult* result) {
        const std::lock_guard lock(FSt->Dbc->RunningLock);
        FSt->Dbc->ReadingOn = result;
    }
    // The reading waited `msecs` for the client.
    void Paused(uint32_t msecs) { FLimit.Paused(msecs); }

private:
    OdbcStatement* FSt;
    SqlRunLimit FLimit;
};
