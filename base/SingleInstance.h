#pragma once

#include "base/FolderLock.h"

#include <QLocalServer>
#include <QObject>
#include <functional>

// Lets one copy of a program run per user: the first copy holds a lock on a file named after
// the mutex name and listens on a local socket; a later copy asks it to show its window.
//
// The lock is the kernel's record lock on the open file, so it goes with its holder however
// that ends (killed, even while it starts), and nothing else stands for a running copy: no copy
// removes the file, so none can take a lock that another holds or is about to take.
// A copy opens or creates the file, locks it, then checks that the path still names the file
// it locked (the same device and inode), and starts again from the open when it does not.
//
// A file in the runtime folder can still go while its copy runs (the folder is emptied when
// the user's last session ends, or by hand), and a later copy then takes a lock of its own.
// A program that must never run twice on its data also holds its data folder (TFolderLock),
// which cannot go: a copy that finds the folder held ends as one that finds the lock held.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // `heldFolder`, when given, is held too: taken after the lock, and before the socket, which
    // a copy that may not run must leave to the one that runs.
    explicit TSingleInstance(const QString& mutexName, const QString& heldFolder = {},
                             QObject* parent = nullptr);
    ~TSingleInstance() override;
    Q_DISABLE_COPY(TSingleInstance)

    // True for the copy that holds the lock, which then listens; false when another copy
    // holds it: that copy was asked to show itself, or it did not answer. Either way the
    // reason is on standard error and in EndReason().
    bool Acquire();
    // Why Acquire gave false; empty after true.
    QString EndReason() const { return FEndReason; }
    // Whether the copy that runs answered and was asked to show itself.
    bool OtherCopyAnswered() const { return FAnswered; }
    // The held folder's lock; it holds the folder after Acquire gave true.
    const TFolderLock& FolderLock() const { return FFolderLock; }
    // Called in the first copy when a later copy asks for its window.
    std::function<void()> OnActivate;

    static QString SocketName(const QString& mutexName);
    // The process of the copy that holds the lock of `mutexName` now; 0 when none does.
    static qint64 RunningCopy(const QString& mutexName);
    // How long a later copy waits for the running copy to answer.
    static constexpr int AnswerWaitMs = 1000;
    // For tests: a copy pauses this many ms (at most 60000) between opening or creating the
    // lock file and locking it, as a loaded machine may make it.
    static constexpr char TestLockPauseVariable[] = "ZEZODUZU_TEST_LOCK_PAUSE";

private:
    bool TakeLock();
    bool TakeFolder();
    void ReleaseLock();
    bool AskRunningCopy();
    void Listen();

    QString FMutexName;
    QString FHeldFolder;
    // The lock file, open and locked while this copy runs; -1 before.
    int FLockFile = -1;
    TFolderLock FFolderLock;
    QLocalServer FServer;
    QString FEndReason;
    bool FAnswered = false;
};
