#include "base/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

void Write(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

} // namespace

// One holder at a time, also within one process, and the next takes the folder once the
// holder has let it go.
TEST(FolderLock, OneHolderAtATime) {
    QTemporaryDir folder;
    auto first = std::make_unique<TFolderLock>();
    ASSERT_EQ(first->Take(folder.path()), TFolderLock::TResult::Taken);
    EXPECT_EQ(first->Take(folder.path()), TFolderLock::TResult::Taken);
    TFolderLock second;
    EXPECT_EQ(second.Take(folder.path()), TFolderLock::TResult::HeldByOther);
    EXPECT_FALSE(second.Holds(folder.path()));
    first.reset();
    EXPECT_EQ(second.Take(folder.path()), TFolderLock::TResult::Taken);
    EXPECT_TRUE(second.Holds(folder.path()));
}

// What happens to the files in the folder does not touch the hold: a file written again by a
// rename over it, and every file removed.
TEST(FolderLock, TheHoldOutlivesRenamesAndRemovalsInTheFolder) {
    QTemporaryDir folder;
    const QString file = folder.filePath("ReceivedRecords.dat");
    Write(file, "old");
    TFolderLock held;
    ASSERT_EQ(held.Take(folder.path()), TFolderLock::TResult::Taken);
    Write(file + ".new", "new");
    ASSERT_EQ(std::rename(QFile::encodeName(file + ".new").constData(),
                          QFile::encodeName(file).constData()),
              0);
    ASSERT_TRUE(QFile::remove(file));
    TFolderLock later;
    EXPECT_EQ(later.Take(folder.path()), TFolderLock::TResult::HeldByOther);
    EXPECT_TRUE(held.Holds(folder.path()));
}

// A folder put at the path of the one held is another folder: the hold does not cover it, and
// it can be held; a folder that cannot be opened fails with the reason.
TEST(FolderLock, AFolderPutAtThePathIsAnotherFolder) {
    QTemporaryDir parent;
    const QString path = parent.filePath("data");
    ASSERT_TRUE(QDir().mkpath(path));
    TFolderLock held;
    ASSERT_EQ(held.Take(path), TFolderLock::TResult::Taken);
    ASSERT_TRUE(QDir().rename(path, parent.filePath("moved")));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(held.Holds(path));
    EXPECT_TRUE(held.Holds(parent.filePath("moved")));
    TFolderLock other;
    EXPECT_EQ(other.Take(path), TFolderLock::TResult::Taken);

    TFolderLock missing;
    EXPECT_EQ(missing.Take(parent.filePath("none")), TFolderLock::TResult::Failed);
    EXPECT_TRUE(missing.Fault().contains(parent.filePath("none"))) << missing.Fault().toStdString();
}
