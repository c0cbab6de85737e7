#pragma once

#include <QString>

// Holds a folder for one copy of a program: an exclusive kernel lock on the folder itself,
// taken with flock on the open folder and held while this object lives.
//
// Why the folder and not a lock file in it: a lock guards an inode, not a name. A lock file
// removed or replaced while its holder runs (by hand, by a cleaner) leaves the holder's lock on
// a file no name reaches any more, and the next copy locks a new file at the name and runs
// beside it; a file that is rewritten by renaming a new one over it (the received-records
// file) would lose its lock at every rewrite. The folder holds the program and its data, so it
// cannot be removed while they are there, and renames inside it leave it the same folder.
// A folder cannot be opened for writing, which fcntl's write lock needs; flock's lock belongs,
// as an OFD lock does, to the open file description: two opens, also in one process, exclude
// each other, and it goes with its last descriptor, however the holder ends.
//
// After locking, the folder's path is checked to still name the folder locked (the same device
// and inode); when it names another one (the folder replaced meanwhile), the lock is taken again
// on the folder now at the path.
class TFolderLock {
public:
    enum class TResult {
        Taken,       // this object holds the folder now
        HeldByOther, // another open of the folder holds it: another copy runs on it
        Failed,      // the folder could not be opened or locked; Fault() says why
    };

    TFolderLock() = default;
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // Takes the lock of `folder`, or keeps it when this object holds it already.
    TResult Take(const QString& folder);
    // Whether this object holds the folder at `folder` now: the same folder it locked, not one
    // put at that path since.
    bool Holds(const QString& folder) const;
    // Why the last Take failed; empty after any other outcome.
    QString Fault() const { return FFault; }

private:
    void Release();

    // The folder, open and locked; -1 while none is held.
    int FFolder = -1;
    QString FFault;
};
