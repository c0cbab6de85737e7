/*
 * Path and file helpers built on Qt and POSIX: splitting paths, finding names without regard to
 * case, matching wildcard patterns, and writing files out to the disk. FileAge and FileExists
 * resolve the last name through ResolveFileNoCase, which splits the path and hands both halves to
 * FindFileNoCase. FindFiles feeds DeleteFilesByPattern. WriteFileSynced writes and closes through
 * QFile, then SyncToDisk opens the path anew for fsync.
 */
#include "Files.h"
#include "FileStamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString ExtractFilePath(const QString& fileName) {
    // lastIndexOf gives -1 when there is no slash, so a bare name yields an empty folder;
    // "a/b.txt" gives slash 1 and so "a/".
    const int slash = int(fileName.lastIndexOf('/'));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath() + '/';
}

TDateTime FileAge(const QString& fileName) {
    const QFileInfo info(ResolveFileNoCase(fileName));
    // A folder at the path counts as missing and also gives -1.
    if (!info.exists() || !info.isFile())
        return -1;
    return FromQDateTime(info.lastModified());
}

TFileStamp FileStampOf(const QString& fileName) {
    // Unlike FileAge, the path is used as given, without case resolving; a missing path gives the
    // default stamp.
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

bool FileExists(const QString& fileName) {
    const QFileInfo info(ResolveFileNoCase(fileName));
    return info.exists() && info.isFile();
}

QString FindFileNoCase(const QString& folder, const QString& name) {
    QDir dir(folder);
    // An exact name is tried first so the folder is listed only when it is absent; the listing
    // includes folders, so a match may name a folder.
    if (dir.exists(name))
        return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

QString ResolveFileNoCase(const QString& path) {
    const QFileInfo info(path);
    return FindFileNoCase(info.path(), info.fileName());
}

QStringList FindFiles(const QString& folder, const QString& pattern) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList result;
    // Only files are listed, sorted by name ignoring case, so the result keeps that order.
    for (const QString& entry : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (re.match(entry).hasMatch())
            result.append(entry);
    return result;
}

bool SyncToDisk(const QString& path) {
    // Opened read-only because fsync needs no write access and a folder cannot be opened for
    // writing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool IsOpenAt(int fd, const QString& path) {
    struct stat opened {
    }, named{};
    // Both stats must succeed, so a path that names nothing now gives false.
    return ::fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool WriteFileSynced(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    // Closed before the sync, which reopens the path by name; close runs whatever the write gave.
    file.close();
    // The sync is skipped when the write already failed.
    return written && SyncToDisk(fileName);
}

int DeleteFilesByPattern(const QString& folder, const QString& pattern) {
    int count = 0;
    for (const QString& name : FindFiles(folder, pattern))
        if (QFile::remove(QDir(folder).filePath(name)))
            ++count;
    return count;
}
