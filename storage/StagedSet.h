#pragma once

// A set of files put into a data folder as one
// ============================================
//
// The restore of a backup set replaces several files of the data folder F, which every program
// opens on its own. A kill, a power cut or a file in the way may stop it at any point; no
// program may then see some files of the old set and some of the new without being told. The
// files on the disk:
//
//   F/Restore/<name>  a staged file: the new contents of the live file F/<name>
//   F/Restore/.ready  the mark: the staged files are whole, on the disk, and go in place
//   F/Restore.lock    the staging's lock: one staging of F at a time
//   F/<name>.lock     a live file's hold (DataFileLock): shared by each connection that has the
//                     file open, exclusive by a staging while it marks and moves
//
// S1. Nothing live changes before the mark: a staging writes inside F/Restore alone until the
//     mark is on the disk (checked in MoveStaged, the only code that replaces a live file).
// S2. The mark is written only once every staged file and F/Restore are synced (Sync), and only
//     while the staging holds every live file of the set exclusively (HoldLiveFiles), so that
//     no program has one open (PutInPlace). The mark is synced before the first move.
// S3. A move is one rename, so every live file is at every moment its old contents or its new
//     ones. The journals beside a live file (-journal, -wal, -shm) belong to its old contents:
//     they go before the rename, and while one stays the file is not replaced, since SQLite
//     would play it back into the new contents. A staged file that is a link of its live file
//     (made by hand: ln, cp -al) holds the live contents already, and a rename between two
//     links of one file changes nothing: its staged name goes, and the journals stay with the
//     contents they belong to.
// S4. The mark goes only once F/Restore holds no staged file and the renames are synced
//     (MoveStaged); the folder F/Restore goes after the mark.
// S5. An opening takes its file's shared hold first (checked in HoldForOpening), then looks for
//     the mark. As a staging marks only while it holds every live file exclusively (S2), an
//     opening that holds its file and finds no mark sees the old set whole or the new one; one
//     that finds the mark lets go of its file and finishes the set first (FinishInterrupted).
//
// So after a kill at any point, F is in one of two states:
//   A. No mark (killed before the mark was on the disk, or after it went): the live files are
//      all old or all new. What F/Restore holds never went live, or has gone live: the next
//      staging removes it, and openings pay it no heed.
//   B. The mark (killed among the renames, or a file in the way: Unfinished): each live file is
//      old or new, and the files still in F/Restore are the ones to move. The next opening of
//      the folder (every connection, the login's too) or the next restore moves them under the
//      staging's lock before anything is opened. Should a file still stay in the way, the
//      opening fails naming the file, why and what to do (Blocker::Message), and the data stays
//      closed until an opening after that finishes the set.
// A lock file left by a killed program holds nothing: its lock ended with the program.

#include "DataFileLock.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A set of files put into a data folder as one (the restore of a backup set), by the rules S1
// to S5 above: staged in the subfolder "Restore" and checked there, marked, then moved in place.
class StagedSet {
public:
    // Steps a test may stop the work after (a kill between them).
    enum Step { Staged, Marked, FirstMoved };
    static inline std::function<void(Step)> AfterStep;

    // What kept a live file of the set from being replaced, as the operator is told it.
    struct Blocker {
        enum Reason {
            None,
            Held,              // another holder keeps the file
            ReadOnly,          // the file is marked read-only, or this program may not write it
            Protected,         // Other (the file, its staged file or a folder) bears an
                               // attribute that forbids changing or removing it (chattr +i, +a)
            FolderReadOnly,    // the folder lies on a read-only file system
            FolderNotWritable, // this program may not write in the folder Other
            JournalStays,      // the journal Other beside the file cannot be removed
            NotReplaced,       // the rename failed (Error)
            Stays,             // the staged file Other stays where it is after its move
            Staging,           // another restore into the folder runs past the wait
        };
        Blocker(Reason why = None, const QString& file = {}, const QString& other = {},
                int error = 0)
            : Why(why), File(file), Other(other), Error(error) {}
        Reason Why;
        QString File;  // the live file
        QString Other; // the journal, file or folder the reason names
        int Error;     // for NotReplaced: errno
        bool IsNone() const { return Why == None; }
        // "<file> を置き換えられませんでした（<reason>）。"
        QString Text() const;
        // What the operator does about it.
        QString Remedy() const;
        // Text(), a line break and Remedy().
        QString Message() const;
    };

    // Takes the folder's staging, finishing a marked set left there first; Ready() is false
    // when another staging runs or the subfolder cannot be made.
    explicit StagedSet(const QString& folder);
    // Removes the staging subfolder unless the set was put in place.
    ~StagedSet();
    StagedSet(const StagedSet&) = delete;
    StagedSet& operator=(const StagedSet&) = delete;

    bool Ready() const { return FLock && FLock->IsLocked(); }
    // Where the file of that name is staged.
    QString StagedFile(const QString& name) const;
    // Writes the staged files to the disk; false when that fails.
    bool Sync();
    // Holds the live files of the staged names exclusively, once each is sure to be
    // replaceable as far as can be seen before (held by nobody else, not read-only); else what
    // blocks the first that is not.
    Blocker HoldLiveFiles();
    // What PutInPlace did: nothing live changed (the mark could not be written), a file could
    // not be put in place (the set stays marked for the next connection to finish), or the
    // whole set is in place.
    enum Placing { NotMarked, Unfinished, InPlace };
    // Marks the set and puts each staged file in place; the journals of the replaced files go
    // first, as they belong to the old contents.
    Placing PutInPlace();
    // After Unfinished, what kept the first staged file from taking its live one's place.
    const Blocker& Unmoved() const { return FUnmoved; }

    // A stopped restore left a marked set in `folder`.
    static bool IsMarked(const QString& folder);
    // Puts in place a marked set that a stopped restore left in `folder`, waiting for a
    // staging under way. What keeps a file from its place, or Staging.
    static Blocker FinishInterrupted(const QString& folder);

private:
    static QString StagingOf(const QString& folder);
    static QString MarkOf(const QString& folder);
    static QStringList StagedNames(const QString& folder);
    // Holds the live files of the staged names; else what blocks the first that cannot be.
    static Blocker HoldLive(const QString& folder,
                            std::vector<std::unique_ptr<DataFileLock>>& holds);
    // Puts the marked set in place under the staging lock; what blocks it, if anything.
    static Blocker FinishMarked(const QString& folder);
    // Moves every staged file over its live one, then drops the mark and the subfolder; a file
    // that cannot be moved keeps both for the next try. What blocked the first such file.
    static Blocker MoveStaged(const QString& folder);

    const QString FFolder;
    std::unique_ptr<DataFileLock> FLock;
    std::vector<std::unique_ptr<DataFileLock>> FHolds;
    bool FSynced = false; // Sync has put every staged file on the disk (S2)
    Blocker FUnmoved;
};

// The shared hold of a data file being opened (the connections' hold). It waits up to
// DataFileLock::OpenWaitMs while a compaction, restore or deletion holds the file and then
// raises ESqlError (SQLITE_BUSY); a restore that stopped midway is finished first, and one that
// cannot be raises ESqlError (SQLITE_BUSY) naming the file that blocks it, why, and what the
// operator does about it. Where no lock file can be made (a read-only folder, where nothing
// can replace the file either) the file opens unheld.
std::unique_ptr<DataFileLock> HoldForOpening(const QString& dataFile);
// Takes a hold made by the above again after it was let go (DataFileLock::Release), the same
// way.
void HoldForOpening(DataFileLock& hold);
