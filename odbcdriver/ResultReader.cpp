#include "ResultReader.h"

ReadFailure CurrentFailure(const SqlStatement& statement, const SqlConnection& db,
                           bool inTransaction) {
    return ReadFailure{std::current_exception(), statement.StatementCount() > 1,
                       inTransaction && !db.InTransaction()};
}

ResultReader::ResultReader(OdbcStatement* st, std::unique_ptr<Running> running) : FStatement(st) {
    const bool inTransaction = st->Dbc->Db->InTransaction();
    try {
        FThread = std::thread([st, inTransaction, running = std::move(running)]() mutable {
            ReadRest(st, inTransaction);
            running.reset();
        });
    } catch (const std::system_error&) {
        // No thread to spare: the rows are read here, as a short result's are.
        ReadRest(st, inTransaction);
    }
}

void EndReader::operator()(ResultReader* reader) const {
    delete reader;
}

ResultReader::~ResultReader() {
    if (FThread.joinable())
        FThread.join();
}

void ResultReader::ReadRest(OdbcStatement* st, bool inTransaction) {
    SqlStatement& p = *st->Prepared;
    OdbcResult& result = *st->Result;
    std::optional<ReadFailure> failure;
    try {
        do
            result.AddRow(p);
        while (p.Step());
    } catch (const EDatabaseError&) {
        p.Reset();
        failure = CurrentFailure(p, *st->Dbc->Db, inTransaction);
    }
    p.Reset();
    result.Finish(std::move(failure));
    st->RowCount = SQLLEN(result.RowCount());
}
