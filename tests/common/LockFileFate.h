#pragma once

#include "base/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// What may become of the lock file of a copy that runs while it holds its data folder, and what
// a later copy on that folder says as it ends.
struct TLockFileFate {
    const char* Name;
    // The whole runtime folder is emptied, as at the end of the user's last session: the copy's
    // socket goes too, and the later copy cannot ask the running one to show itself.
    bool FolderEmptied;
    const char* Said;
};

inline constexpr TLockFileFate LockFileFates[] = {
    {"lock file replaced", false, "既に起動しているプログラムにウィンドウを表示させて終了しました"},
    {"runtime folder emptied", true, "別のプログラムが起動中のため終了しました"},
};

// Does to the lock file of the copy that runs under `mutexName` what `fate` says; false when
// that fails.
inline bool Befall(const TLockFileFate& fate, const QString& mutexName) {
    const QString lockFile = TSingleInstance::SocketName(mutexName) + ".lock";
    if (!fate.FolderEmptied)
        return QFile::remove(lockFile) && QFile(lockFile).open(QIODevice::WriteOnly);
    // What the programs keep there: lock files and sockets.
    const QDir folder = QFileInfo(lockFile).absoluteDir();
    for (const QString& name : folder.entryList({"zz-*"}, QDir::Files | QDir::System))
        QFile::remove(folder.filePath(name));
    return !QFile::exists(lockFile);
}
