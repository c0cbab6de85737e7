#include "StagedSet.h"

#include "SqlError.h"
#include "base/Files.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Removes `file` when it is there; false when it stays.
bool RemoveIfThere(const QString& file) {
    return ::unlink(QFile::encodeName(file).constData()) == 0 || errno == ENOENT;
}

// A file that is there and marked read-only (nobody may write it), or that this program may
// not write: replacing it would undo what its owner meant.
bool IsReadOnly(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           (::access(path.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS));
}

// Puts `staged` over `live` by an atomic rename. A journal beside the replaced file would be
// played back into the new one: it goes first, and while it stays the file is not replaced.
StagedSet::Blocker Replace(const QString& staged, const QString& live) {
    using Blocker = StagedSet::Blocker;
    if (IsReadOnly(live))
        return {Blocker::ReadOnly, live};
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (!RemoveIfThere(live + suffix))
            return {Blocker::JournalStays, live, live + suffix};
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(live).constData()) !=
        0)
        return {Blocker::NotReplaced, live, {}, errno};
    return {};
}

// Why a rename failed and what the operator does about it.
std::pair<QString, QString> RenameFailure(int error) {
    switch (error) {
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
        return {"同じ名前のフォルダがあります", "そのフォルダを別の場所に移してください。"};
    case EACCES:
    case EPERM:
    case EROFS:
        return {"フォルダに書き込めません", "フォルダに書き込めるようにしてください。"};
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
    case JournalStays:
        reason = "横のジャーナルファイル " + Journal + " を削除できません";
        break;
    case NotReplaced:
        reason = RenameFailure(Error).first;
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
    case JournalStays:
        return "ジャーナルファイル " + Journal + " を削除してください。";
    case NotReplaced:
        return RenameFailure(Error).second;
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
    QDir(StagingOf(FFolder)).removeRecursively();
    if (!QDir().mkpath(StagingOf(FFolder)))
        FLock.reset();
}

StagedSet::~StagedSet() {
    FHolds.clear();
    if (!Ready() || IsMarked(FFolder))
        return;
    QDir(StagingOf(FFolder)).removeRecursively();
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
        const Blocker blocker = !hold->IsLocked()  ? Blocker{Blocker::Held, live}
                                : IsReadOnly(live) ? Blocker{Blocker::ReadOnly, live}
                                                   : Blocker{};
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
    Q_ASSERT(FSynced && FHolds.size() == size_t(StagedNames(FFolder).size())); // S2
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
    // Until the moves are on the disk the mark stays, so that the next connection finishes them.
    if (SyncToDisk(folder) && unmoved.IsNone()) {
        Q_ASSERT(StagedNames(folder).isEmpty()); // S4: every staged file in place
        QFile::remove(MarkOf(folder));
        QDir(StagingOf(folder)).removeRecursively();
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
