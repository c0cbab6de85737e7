#include "ResultReader.h"

#include "Statement.h"
#include "base/DateTime.h"

ReadFailure CurrentFailure(const SqlStatement& statement, const SqlConnection& db,
                           bool inTransaction) {
    return ReadFailure{std::current_exception(), statement.StatementCount() > 1,
                       inTransaction && !db.InTransaction()};
}

ResultReader::ResultReader(OdbcStatement* st, std::unique_ptr<Running> running)
    : FStatement(st), FRunning(std::move(running)) {
    Q_ASSERT(st->Result && !st->Result->Whole()); // R1: read on from ReadOn
    const bool inTransaction = st->Dbc->Db->InTransaction();
    FRunning->ReadsOn(st->Result.get());
    auto readRest = [this, inTransaction] {
        ReadRest(inTransaction);
        FRunning.reset();
    };
    try {
        FThread = std::thread(readRest);
    } catch (const std::exception&) { // std::system_error, or no memory for the thread
        // No thread to spare: the rows are read here, as a short result's are, still under the
        // statement's time-out and cancel, all of them (no client fetches meanwhile).
        st->Result->ReadAll();
        readRest();
    }
}

void EndReader::operator()(ResultReader* reader) const {
    delete reader;
}

ResultReader::~ResultReader() {
    FStatement->Result->ReadAll();
    if (FThread.joinable())
        FThread.join();
}

void ResultReader::Stop() {
    DriverStatement::Interrupt(FStatement);
}

void ResultReader::ReadRest(bool inTransaction) {
    SqlStatement& p = *FStatement->Prepared;
    OdbcResult& result = *FStatement->Result;
    std::optional<ReadFailure> failure;
    try {
        do {
            result.AddRow(p);
            if (result.HasRoom())
                continue;
            const uint32_t from = GetTickCount();
            result.AwaitRoom();
            FRunning->Paused(GetTickCount() - from);
        } while (p.Step());
    } catch (...) { // the storage's failure, or the rows outgrowing memory
        p.Reset();
        failure = CurrentFailure(p, *FStatement->Dbc->Db, inTransaction);
    }
    p.Reset();
    result.Finish(std::move(failure));
}
