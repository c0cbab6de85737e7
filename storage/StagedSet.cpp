#include "StagedSet.h"

#include "SqlError.h"
#include "base/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const StagingName = "Restore";
// Hidden, so that the listing of the staged files leaves it out.
const char* const MarkName = ".ready";

void Stop(StagedSet::Step step) {
    if (StagedSet::AfterStep)
        StagedSet::AfterStep(step);
}

// Plain string work: a table file's hold asks for the mark of its folder at every statement.
QString FolderOf(const QString& file) {
    const qsizetype slash = file.lastIndexOf('/');
    return slash < 0 ? QString(".") : slash == 0 ? QString("/") : file.left(slash);
}

// Removes the staging folder `staging` with what it holds. One that is a link (made by hand) goes
// as a link: what it leads to, the data folder itself perhaps, is never emptied.
void RemoveStaging(const QString& staging) {
    if (QFileInfo(staging).isSymLink())
        QFile::remove(staging);
    else
        QDir(staging).removeRecursively();
}

// Removes `file` when it is there; false when it stays.
bool RemoveIfThere(const QString& file) {
    return ::unlink(QFile::encodeName(file).constData()) == 0 || errno == ENOENT;
}

// A file or folder bearing an attribute that forbids changing or removing it, to root too
// (chattr +i, +a): a rename over it, out of it or inside it fails with EPERM.
bool IsProtected(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct statx st;
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0)
        return false;
    constexpr uint64_t forbidding = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    if ((st.stx_attributes & st.stx_attributes_mask & forbidding) != 0)
        return true;
    // Where the file system does not report attributes: nobody may write an immutable file.
    return ::access(name.constData(), W_OK) != 0 && errno == EPERM;
}

// A file that is there and marked read-only (nobody may write it), or that this program may
// not write: replacing it would undo what its owner meant.
bool IsReadOnly(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           (::access(path.constData(), W_OK) != 0 && errno == EACCES);
}

// What keeps entries of `folder` from being added, renamed or removed, as far as can be seen.
StagedSet::Blocker FolderObstacle(const QString& live, const QString& folder) {
    using Blocker = StagedSet::Blocker;
    if (IsProtected(folder))
        return {Blocker::Protected, live, folder};
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        if (errno == EROFS)
            return {Blocker::FolderReadOnly, live, folder};
        if (errno == EACCES)
            return {Blocker::FolderNotWritable, live, folder};
    }
    return {};
}

// What keeps `staged` from taking the place of `live`, as far as can be seen before the rename:
// the live file, its folder, the staging folder, the staged file.
StagedSet::Blocker Obstacle(const QString& staged, const QString& live) {
    using Blocker = StagedSet::Blocker;
    if (IsProtected(live))
        return {Blocker::Protected, live, live};
    for (const QString& folder : {FolderOf(live), FolderOf(staged)})
        if (const Blocker blocker = FolderObstacle(live, folder); !blocker.IsNone())
            return blocker;
    if (IsReadOnly(live))
        return {Blocker::ReadOnly, live};
    if (IsProtected(staged))
        return {Blocker::Protected, live, staged};
    return {};
}

// Why a rename (or a removal) by `staged` failed with `error`: what can be seen now, else the
// system's answer.
StagedSet::Blocker Failure(const QString& staged, const QString& live, int error) {
    using Blocker = StagedSet::Blocker;
    if (const Blocker seen = Obstacle(staged, live); !seen.IsNone())
        return seen;
    return error == EROFS ? Blocker{Blocker::FolderReadOnly, live, FolderOf(live)}
                          : Blocker{Blocker::NotReplaced, live, {}, error};
}

// Device and inode of a file; with `follow`, of what a link leads to.
std::optional<std::pair<dev_t, ino_t>> FileId(const QString& path, bool follow) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if ((follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// The staged name leads to the live file itself (a hard or symbolic link made by hand).
bool IsLinkOf(const QString& staged, const QString& live) {
    const auto id = FileId(staged, true);
    return id && id == FileId(live, false);
}

// Puts `staged` over `live` by an atomic rename. A journal beside the replaced file would be
// played back into the new one: it goes first, and while it stays the file is not replaced.
StagedSet::Blocker Replace(const QString& staged, const QString& live) {
    using Blocker = StagedSet::Blocker;
    if (const Blocker obstacle = Obstacle(staged, live); !obstacle.IsNone())
        return obstacle;
    if (IsLinkOf(staged, live)) {
        // Its contents are live already: the staged name goes. Where the staging folder leads
        // back into the data folder, the staged name is the live file's own, which stays.
        if (FileId(FolderOf(staged), true) == FileId(FolderOf(live), true))
            return {Blocker::Stays, live, staged};
        return RemoveIfThere(staged) ? Blocker{} : Failure(staged, live, errno);
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (!RemoveIfThere(live + suffix))
            return {Blocker::JournalStays, live, live + suffix};
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(live).constData()) !=
        0)
        return Failure(staged, live, errno);
    return {};
}

// Why a rename failed and what the operator does about it, where nothing else told.
std::pair<QString, QString> RenameFailure(int error) {
    switch (error) {
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
        return {"同じ名前のフォルダがあります", "そのフォルダを別の場所に移してください。"};
    case EBUSY:
    case ETXTBSY:
        return {"使用中です", "そのファイルを使っているプログラムを終了してください。"};
    case EACCES:
        return {"フォルダに書き込めません", "フォルダに書き込めるようにしてください。"};
    case EPERM:
        return {"置き換えも削除も許されていません",
                "ファイルとフォルダの所有者と属性を確かめてください。"};
    default:
        return {"システムの応答: " + QString::fromLocal8Bit(std::strerror(error)),
                "ファイルとそのフォルダを確かめてください。"};
    }
}

} // namespace

QString StagedSet::StagingOf(const QString& folder) {
    return folder + "/" + StagingName;
}

QString StagedSet::MarkOf(const QString& folder) {
    return StagingOf(folder) + "/" + MarkName;
}

bool StagedSet::IsMarked(const QString& folder) {
    // Asked at every statement that takes a table file, mostly of one folder.
    thread_local QString lastFolder;
    thread_local QByteArray lastMark;
    if (folder != lastFolder) {
        lastMark = QFile::encodeName(MarkOf(folder));
        lastFolder = folder;
    }
    return ::access(lastMark.constData(), F_OK) == 0;
}

QStringList StagedSet::StagedNames(const QString& folder) {
    return QDir(StagingOf(folder)).entryList(QDir::Files, QDir::Name);
}

QString StagedSet::Blocker::Text() const {
    QString reason;
    switch (Why) {
    case None:
    case Staging:
        return {};
    case Held:
        reason = "他のプログラムが使用しています";
        break;
    case ReadOnly:
        reason = "読み取り専用です";
        break;
    case Protected:
        reason =
            (Other == File ? QString("ファイル") : Other + " ") + "に変更禁止の属性が付いています";
        break;
    case FolderReadOnly:
        reason = "フォルダのあるドライブが読み取り専用です";
        break;
    case FolderNotWritable:
        reason = "フォルダ " + Other + " に書き込めません";
        break;
    case JournalStays:
        reason = "横のジャーナルファイル " + Other + " を削除できません";
        break;
    case NotReplaced:
        reason = RenameFailure(Error).first;
        break;
    case Stays:
        reason = Other + " を移せません";
        break;
    }
    return File + " を置き換えられませんでした（" + reason + "）。";
}

QString StagedSet::Blocker::Message() const {
    return Text() + "\n" + Remedy();
}

QString StagedSet::Blocker::Remedy() const {
    switch (Why) {
    case None:
    case Staging:
        return {};
    case Held:
        return "そのファイルを使っているプログラムを終了してください。";
    case ReadOnly:
        return "ファイルの読み取り専用を解除してください。";
    case Protected:
        return "管理者の権限で chattr -i -a を実行して、その属性を外してください。";
    case FolderReadOnly:
        return "ドライブに書き込めるようにしてください。";
    case FolderNotWritable:
        return "そのフォルダに書き込めるようにしてください。";
    case JournalStays:
        return "ジャーナルファイル " + Other + " を削除してください。";
    case NotReplaced:
        return RenameFailure(Error).second;
    case Stays:
        return "ファイルとそのフォルダを確かめてください。";
    }
    return {};
}

StagedSet::StagedSet(const QString& folder) : FFolder(QDir(folder).absolutePath()) {
    FLock = std::make_unique<DataFileLock>(StagingOf(FFolder), DataFileLock::Exclusive);
    if (!FLock->IsLocked() || !FinishMarked(FFolder).IsNone()) {
        FLock.reset();
        return;
    }
    // What an earlier staging left unmarked never went live: it is dropped.
    RemoveStaging(StagingOf(FFolder));
    if (!QDir().mkpath(StagingOf(FFolder)))
        FLock.reset();
}

StagedSet::~StagedSet() {
    FHolds.clear();
    if (!Ready() || IsMarked(FFolder))
        return;
    RemoveStaging(StagingOf(FFolder));
}

QString StagedSet::StagedFile(const QString& name) const {
    return StagingOf(FFolder) + "/" + name;
}

bool StagedSet::Sync() {
    for (const QString& name : StagedNames(FFolder))
        if (!SyncToDisk(StagedFile(name)))
            return false;
    FSynced = SyncToDisk(StagingOf(FFolder));
    return FSynced;
}

StagedSet::Blocker StagedSet::HoldLive(const QString& folder,
                                       std::vector<std::unique_ptr<DataFileLock>>& holds) {
    for (const QString& name : StagedNames(folder)) {
        const QString live = ResolveFileNoCase(QDir(folder).filePath(name));
        auto hold = std::make_unique<DataFileLock>(live, DataFileLock::Exclusive);
        Blocker blocker = Obstacle(StagingOf(folder) + "/" + name, live);
        if (blocker.IsNone() && !hold->IsLocked())
            blocker = {Blocker::Held, live};
        if (!blocker.IsNone()) {
            holds.clear();
            return blocker;
        }
        holds.push_back(std::move(hold));
    }
    return {};
}

StagedSet::Blocker StagedSet::HoldLiveFiles() {
    return HoldLive(FFolder, FHolds);
}

StagedSet::Placing StagedSet::PutInPlace() {
    Q_ASSERT(FSynced); // S2: the caller syncs first
    // S2: a file put into the staging folder after the holds were taken is held by nobody.
    if (FHolds.size() != size_t(StagedNames(FFolder).size()))
        return NotMarked;
    Stop(Staged);
    if (!WriteFileSynced(MarkOf(FFolder), QByteArray()) || !SyncToDisk(StagingOf(FFolder))) {
        QFile::remove(MarkOf(FFolder));
        return NotMarked;
    }
    Stop(Marked);
    FUnmoved = MoveStaged(FFolder);
    return FUnmoved.IsNone() ? InPlace : Unfinished;
}

StagedSet::Blocker StagedSet::MoveStaged(const QString& folder) {
    Q_ASSERT(IsMarked(folder)); // S1
    Blocker unmoved;
    bool first = true;
    for (const QString& name : StagedNames(folder)) {
        const Blocker blocker =
            Replace(StagingOf(folder) + "/" + name, ResolveFileNoCase(QDir(folder).filePath(name)));
        if (unmoved.IsNone())
            unmoved = blocker;
        if (first)
            Stop(FirstMoved);
        first = false;
    }
    // S4: until the moves are on the disk and no staged file is left, the mark stays, so that
    // the next connection finishes them.
    if (const QStringList left = StagedNames(folder); unmoved.IsNone() && !left.isEmpty())
        unmoved = {Blocker::Stays, ResolveFileNoCase(QDir(folder).filePath(left.first())),
                   StagingOf(folder) + "/" + left.first()};
    if (SyncToDisk(folder) && unmoved.IsNone()) {
        QFile::remove(MarkOf(folder));
        RemoveStaging(StagingOf(folder));
    }
    return unmoved;
}

StagedSet::Blocker StagedSet::FinishMarked(const QString& folder) {
    if (!IsMarked(folder))
        return {};
    std::vector<std::unique_ptr<DataFileLock>> holds;
    if (const Blocker blocker = HoldLive(folder, holds); !blocker.IsNone())
        return blocker;
    return MoveStaged(folder);
}

StagedSet::Blocker StagedSet::FinishInterrupted(const QString& folder) {
    const DataFileLock lock(StagingOf(folder), DataFileLock::Exclusive, DataFileLock::OpenWaitMs);
    if (!lock.IsLocked())
        return {Blocker::Staging, StagingOf(folder)};
    return FinishMarked(folder);
}

namespace {

[[noreturn]] void RaiseBusy(const QString& dataFile) {
    throw ESqlError(dataFile +
                        " は他のプログラムが置き換えまたは削除しているため、開けませんでした。\n"
                        "しばらくしてから、もう一度操作してください。",
                    SQLITE_BUSY);
}

[[noreturn]] void RaiseUnfinished(const StagedSet::Blocker& blocker) {
    throw ESqlError("リストアが完了していないため、データを開けませんでした。\n" +
                        blocker.Message() +
                        "\nその後もう一度操作すると、残りのファイルを置き換えてデータを開きます。",
                    SQLITE_BUSY);
}

} // namespace

void HoldForOpening(DataFileLock& hold) {
    Q_ASSERT(hold.GetMode() == DataFileLock::Shared); // S5: an opening's hold
    const QString folder = FolderOf(hold.DataFile());
    // A hold taken while no set is marked keeps the set from being marked: its restore holds
    // every live file of the set before it marks.
    for (int attempt = 0; attempt < 2; ++attempt) {
        hold.Take(DataFileLock::OpenWaitMs);
        if (hold.GetState() == DataFileLock::Busy)
            break;
        if (!StagedSet::IsMarked(folder))
            return;
        hold.Release();
        const StagedSet::Blocker blocker = StagedSet::FinishInterrupted(folder);
        if (blocker.Why == StagedSet::Blocker::Staging)
            break;
        if (!blocker.IsNone())
            RaiseUnfinished(blocker);
    }
    RaiseBusy(hold.DataFile());
}

std::unique_ptr<DataFileLock> HoldForOpening(const QString& dataFile) {
    auto hold =
        std::make_unique<DataFileLock>(dataFile, DataFileLock::Shared, DataFileLock::OpenWaitMs);
    HoldForOpening(*hold);
    return hold;
}
