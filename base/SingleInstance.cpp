#include "SingleInstance.h"
#include "Files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A copy that finds the path naming another file than the one it locked this often (the file
// removed or replaced meanwhile, by hand or by another program) gives up.
constexpr int MaxLockTries = 100;

QString LockPath(const QString& mutexName) {
    return TSingleInstance::SocketName(mutexName) + ".lock";
}

// A write lock on the whole file, owned by the open file (not the process), so two opens in
// one process exclude each other too, and it is released when its last descriptor closes.
struct flock WholeFile() {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return whole;
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void PauseForTest() {
    bool set = false;
    const int ms = qEnvironmentVariableIntValue(TSingleInstance::TestLockPauseVariable, &set);
    if (set && ms > 0)
        QThread::msleep(ulong(std::min(ms, 60000)));
}

} // namespace

TSingleInstance::TSingleInstance(const QString& mutexName, const QString& heldFolder,
                                 QObject* parent)
    : QObject(parent), FMutexName(mutexName), FHeldFolder(heldFolder) {
    connect(&FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = FServer.nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (OnActivate)
                OnActivate();
            s->disconnectFromServer();
        }
    });
}

// The socket goes before the lock: the copy that takes the lock next makes a socket of its
// own, which this one must not remove on its way out.
TSingleInstance::~TSingleInstance() {
    FServer.close();
    ReleaseLock();
}

void TSingleInstance::ReleaseLock() {
    if (FLockFile >= 0)
        ::close(FLockFile);
    FLockFile = -1;
}

// The socket and its lock live in the user's runtime folder, so each user (and each test
// with its own runtime folder) has its own.
QString TSingleInstance::SocketName(const QString& mutexName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray hash = QCryptographicHash::hash(mutexName.toUtf8(), QCryptographicHash::Sha1);
    return folder + "/zz-instance-" + QString::fromLatin1(hash.toHex().left(16));
}

qint64 TSingleInstance::RunningCopy(const QString& mutexName) {
    const int file =
        ::open(QFile::encodeName(LockPath(mutexName)).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    struct flock probe = WholeFile();
    qint64 pid = 0;
    if (::fcntl(file, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
        char text[24] = {};
        const ssize_t read = ::pread(file, text, sizeof text - 1, 0);
        pid = QByteArray(text, std::max<ssize_t>(read, 0)).trimmed().toLongLong();
    }
    ::close(file);
    return pid;
}

bool TSingleInstance::Acquire() {
    if (FLockFile >= 0)
        return true;
    FEndReason.clear();
    FAnswered = false;
    if (TakeLock() && TakeFolder()) {
        Listen();
        return true;
    }
    if (FEndReason.isEmpty() && !AskRunningCopy())
        FEndReason = "別のプログラムが起動中のため終了しました";
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                 qUtf8Printable(FEndReason));
    return false;
}

// False with an empty reason when another copy holds the lock.
bool TSingleInstance::TakeLock() {
    const QString shown = LockPath(FMutexName);
    const QByteArray path = QFile::encodeName(shown);
    for (int tries = 0; tries < MaxLockTries; ++tries) {
        const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (file < 0) {
            FEndReason = "起動の確認に使うファイル " + shown +
                         " を開けないため終了しました: " + SystemError(errno);
            return false;
        }
        PauseForTest();
        struct flock whole = WholeFile();
        if (::fcntl(file, F_OFD_SETLK, &whole) != 0) {
            const int error = errno;
            ::close(file);
            if (error != EAGAIN && error != EACCES)
                FEndReason = "起動の確認に使うファイル " + shown +
                             " をロックできないため終了しました: " + SystemError(error);
            return false;
        }
        if (IsOpenAt(file, shown)) {
            FLockFile = file;
            // The number is for RunningCopy alone; the lock stands without it.
            const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
            if (::ftruncate(file, 0) != 0 ||
                ::pwrite(file, pid.constData(), size_t(pid.size()), 0) < 0)
                std::fprintf(stderr, "%s: %s\n", path.constData(), std::strerror(errno));
            return true;
        }
        ::close(file);
    }
    FEndReason = "起動の確認に使うファイル " + shown + " が置き換えられ続けるため終了しました";
    return false;
}

// False when the folder is held by another copy (the reason empty) or cannot be held; the lock
// taken before is then let go again.
bool TSingleInstance::TakeFolder() {
    if (FHeldFolder.isEmpty())
        return true;
    const TFolderLock::TResult result = FFolderLock.Take(FHeldFolder);
    if (result == TFolderLock::TResult::Taken)
        return true;
    ReleaseLock();
    if (result == TFolderLock::TResult::Failed)
        FEndReason = "フォルダーを確保できないため終了しました: " + FFolderLock.Fault();
    return false;
}

// True when the running copy answered; it then shows its window.
bool TSingleInstance::AskRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(SocketName(FMutexName));
    FAnswered = socket.waitForConnected(AnswerWaitMs);
    socket.disconnectFromServer();
    if (FAnswered)
        FEndReason = "既に起動しているプログラムにウィンドウを表示させて終了しました";
    return FAnswered;
}

// Only the copy that holds the lock gets here: a socket left at the name is a dead copy's.
// Without the socket the copy still runs alone; only a later start cannot bring it forward.
void TSingleInstance::Listen() {
    const QString name = SocketName(FMutexName);
    QLocalServer::removeServer(name);
    if (!FServer.listen(name))
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(name),
                     qUtf8Printable(FServer.errorString()));
}
