#include "FolderLock.h"
#include "Files.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A folder whose path names another folder than the one just locked this often (replaced again
// and again meanwhile) is given up.
constexpr int MaxLockTries = 100;

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TFolderLock::~TFolderLock() {
    Release();
}

void TFolderLock::Release() {
    if (FFolder >= 0)
        ::close(FFolder);
    FFolder = -1;
}

TFolderLock::TResult TFolderLock::Take(const QString& folder) {
    FFault.clear();
    if (Holds(folder))
        return TResult::Taken;
    Release();
    const QByteArray path = QFile::encodeName(folder);
    for (int tries = 0; tries < MaxLockTries; ++tries) {
        // Closed on exec, so a program started from here never inherits the lock.
        const int opened = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0) {
            FFault = "フォルダー " + folder + " を開けません: " + SystemError(errno);
            return TResult::Failed;
        }
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(opened);
            if (error == EWOULDBLOCK)
                return TResult::HeldByOther;
            FFault = "フォルダー " + folder + " をロックできません: " + SystemError(error);
            return TResult::Failed;
        }
        if (IsOpenAt(opened, folder)) {
            FFolder = opened;
            return TResult::Taken;
        }
        ::close(opened);
    }
    FFault = "フォルダー " + folder + " が置き換えられ続けるためロックできません";
    return TResult::Failed;
}

bool TFolderLock::Holds(const QString& folder) const {
    return FFolder >= 0 && IsOpenAt(FFolder, folder);
}
