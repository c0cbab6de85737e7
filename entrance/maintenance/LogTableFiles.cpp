/*
 * Deletes a log table's files while holding them all. Every file in the folder, hidden ones too,
 * whose name matches table + ".DB" in any case is locked exclusively. The first lock that fails
 * returns false with that file's base name in `busy`. The locks live in `holds` until return, so
 * each removal happens under all of them, and Stop lets a test halt after each step.
 */
#include "LogTableFiles.h"

#include "storage/DataFileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <memory>
#include <vector>

namespace entrance {

namespace {

void Stop(TLogTableFiles::Step step) {
    if (TLogTableFiles::AfterStep)
        TLogTableFiles::AfterStep(step);
}

} // namespace

// The journal goes first, since one left behind would be played into a later table of the same
// name.
bool TLogTableFiles::Delete(const QString& folderPath, const QString& table, QString& busy) {
    QDir folder(folderPath);
    QStringList tableFiles;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (name.compare(table + ".DB", Qt::CaseInsensitive) == 0)
            tableFiles << name;
    std::vector<std::unique_ptr<DataFileLock>> holds;
    for (const QString& name : tableFiles) {
        holds.push_back(
            std::make_unique<DataFileLock>(folder.filePath(name), DataFileLock::Exclusive));
        if (!holds.back()->IsLocked()) {
            busy = QFileInfo(name).completeBaseName();
            return false;
        }
    }
    Stop(Held);
    for (const QString& name : tableFiles) {
        const QString journal = name + "-journal";
        // A journal that stays keeps its table file too.
        if (folder.exists(journal) && !folder.remove(journal))
            continue;
        Stop(JournalRemoved);
        folder.remove(name);
        Stop(TableRemoved);
    }
    return true;
}

} // namespace entrance
