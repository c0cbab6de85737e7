#pragma once

#include <QString>
#include <functional>

namespace entrance {

// The deletion of a log table's files from the data folder.
class TLogTableFiles {
public:
    // Steps a test may stop the deletion after (a kill between them).
    enum Step { Held, JournalRemoved, TableRemoved };
    static inline std::function<void(Step)> AfterStep;

    // A table is its file and the journal SQLite keeps beside it, in every case its name is
    // written in; any other file that starts with its name is not the table's. All of its
    // files go only while no statement, of this program or another, uses any of them: each is
    // held exclusively before the first goes; false, with `busy` naming the table as written in
    // the file another holder keeps, when one cannot be. A file that cannot be deleted stays.
    static bool Delete(const QString& folder, const QString& table, QString& busy);
};

} // namespace entrance
