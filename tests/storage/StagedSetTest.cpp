#include "storage/StagedSet.h"

#include "tests/common/FileAttribute.h"
#include "tests/common/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A.DB and B.DB live in `temp` as "old <name>", and staged as "new <name>": synced, with the
// live files held, ready to be put in place. Null when a step failed.
std::unique_ptr<StagedSet> StageNewFiles(const TempFolder& temp) {
    for (const char* name : {"A.DB", "B.DB"})
        if (!Write(temp.File(name), QByteArray("old ") + name))
            return nullptr;
    auto set = std::make_unique<StagedSet>(temp.Path());
    if (!set->Ready())
        return nullptr;
    for (const char* name : {"A.DB", "B.DB"})
        if (!Write(set->StagedFile(name), QByteArray("new ") + name))
            return nullptr;
    if (!set->Sync() || !set->HoldLiveFiles().IsNone())
        return nullptr;
    return set;
}

} // namespace

// A file that cannot take its place leaves the set marked, with the files moved so far in
// place and the rest staged; the next run, once the obstacle is gone, finishes it.
TEST(StagedSet, AMoveThatFailsLeavesTheSetForTheNextRun) {
    const struct {
        const char* what;
        const char* obstacle; // a folder made where the move needs a file or none
        StagedSet::Blocker::Reason why;
    } cases[] = {
        {"the live file became a folder", "B.DB", StagedSet::Blocker::NotReplaced},
        {"a journal that cannot be removed", "B.DB-journal", StagedSet::Blocker::JournalStays}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        {
            const std::unique_ptr<StagedSet> set = StageNewFiles(temp);
            ASSERT_TRUE(set);
            QFile::remove(temp.File(c.obstacle));
            ASSERT_TRUE(QDir().mkpath(temp.File(c.obstacle) + "/inside"));

            EXPECT_EQ(set->PutInPlace(), StagedSet::Unfinished);
            EXPECT_EQ(set->Unmoved().File, temp.File("B.DB"));
            EXPECT_EQ(set->Unmoved().Why, c.why);
        }
        EXPECT_TRUE(StagedSet::IsMarked(temp.Path()));
        EXPECT_EQ(Bytes(temp.File("A.DB")), "new A.DB");
        EXPECT_EQ(Bytes(temp.File("Restore/B.DB")), "new B.DB");
        EXPECT_EQ(StagedSet::FinishInterrupted(temp.Path()).Why, c.why)
            << "the obstacle is still there";
        EXPECT_TRUE(StagedSet::IsMarked(temp.Path()));

        ASSERT_TRUE(QDir(temp.File(c.obstacle)).removeRecursively());
        EXPECT_TRUE(StagedSet::FinishInterrupted(temp.Path()).IsNone());
        EXPECT_FALSE(StagedSet::IsMarked(temp.Path()));
        EXPECT_EQ(Bytes(temp.File("B.DB")), "new B.DB");
        EXPECT_FALSE(QFileInfo::exists(temp.File("Restore")));
    }
}

// A file that may not be replaced or removed (chattr +i or +a on the live file, its staged
// file, the staging folder or the data folder) keeps the set marked and is named with that
// cause, not another; once the attribute is off, the next run finishes the set. Before the
// mark, the same cause refuses the set with nothing live changed.
TEST(StagedSet, AFileThatMayNotBeReplacedIsNamedWithItsCause) {
    {
        TempFolder probe;
        TFileAttribute attribute(probe.Path(), 'i');
        if (!attribute.Failure().isEmpty())
            GTEST_SKIP() << "chattr +i: " << attribute.Failure().toStdString();
    }
    const struct {
        const char* protect; // relative to the data folder
        char attribute;
        const char* blocked; // the live file named
    } cases[] = {{"B.DB", 'i', "B.DB"},
                 {"B.DB", 'a', "B.DB"},
                 {"Restore/B.DB", 'i', "B.DB"},
                 {"Restore", 'i', "A.DB"},
                 {"", 'i', "A.DB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protect) + " +" + c.attribute);
        TempFolder temp;
        const QString path = QDir(temp.Path()).filePath(c.protect);
        std::unique_ptr<TFileAttribute> attribute;
        {
            const std::unique_ptr<StagedSet> set = StageNewFiles(temp);
            ASSERT_TRUE(set);
            StagedSet::AfterStep = [&](StagedSet::Step step) {
                if (step == StagedSet::Marked)
                    attribute = std::make_unique<TFileAttribute>(path, c.attribute);
            };
            EXPECT_EQ(set->PutInPlace(), StagedSet::Unfinished);
            StagedSet::AfterStep = nullptr;
            ASSERT_TRUE(attribute && attribute->Failure().isEmpty());
            EXPECT_EQ(set->Unmoved().Why, StagedSet::Blocker::Protected);
            EXPECT_EQ(set->Unmoved().File, temp.File(c.blocked));
            EXPECT_EQ(set->Unmoved().Other, QDir::cleanPath(path));
        }
        const StagedSet::Blocker again = StagedSet::FinishInterrupted(temp.Path());
        EXPECT_EQ(again.Why, StagedSet::Blocker::Protected) << again.Message().toStdString();
        EXPECT_EQ(again.Other, QDir::cleanPath(path));

        ASSERT_TRUE(attribute->Clear());
        EXPECT_TRUE(StagedSet::FinishInterrupted(temp.Path()).IsNone());
        EXPECT_EQ(Bytes(temp.File("B.DB")), "new B.DB");
        EXPECT_FALSE(QFileInfo::exists(temp.File("Restore")));
    }

    TempFolder temp;
    ASSERT_TRUE(Write(temp.File("A.DB"), "old"));
    TFileAttribute immutable(temp.File("A.DB"), 'i');
    ASSERT_TRUE(immutable.Failure().isEmpty());
    StagedSet set(temp.Path());
    ASSERT_TRUE(Write(set.StagedFile("A.DB"), "new"));
    ASSERT_TRUE(set.Sync());
    const StagedSet::Blocker before = set.HoldLiveFiles();
    EXPECT_EQ(before.Why, StagedSet::Blocker::Protected);
    EXPECT_EQ(before.File, temp.File("A.DB"));
    EXPECT_FALSE(StagedSet::IsMarked(temp.Path()));
}

// A staged file that leads to its live file (a hard or symbolic link made by hand, as cp -al
// makes) holds the live contents already: the set is put in place with that file as it is,
// the journal beside it kept, and the others replaced.
TEST(StagedSet, AStagedLinkOfItsLiveFileIsInPlaceAlready) {
    const struct {
        const char* what;
        std::function<bool(const QString& live, const QString& staged)> link;
    } cases[] = {{"a hard link",
                  [](const QString& live, const QString& staged) {
                      return ::link(QFile::encodeName(live), QFile::encodeName(staged)) == 0;
                  }},
                 {"a symbolic link", [](const QString& live, const QString& staged) {
                      return QFile::link(live, staged);
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        for (const char* name : {"A.DB", "B.DB", "B.DB-journal"})
            ASSERT_TRUE(Write(temp.File(name), QByteArray("old ") + name));
        ASSERT_TRUE(QDir().mkpath(temp.File("Restore")));
        ASSERT_TRUE(Write(temp.File("Restore/A.DB"), "new A.DB"));
        ASSERT_TRUE(c.link(temp.File("B.DB"), temp.File("Restore/B.DB")));
        ASSERT_TRUE(Write(temp.File("Restore/.ready"), ""));

        const StagedSet::Blocker blocker = StagedSet::FinishInterrupted(temp.Path());
        EXPECT_TRUE(blocker.IsNone()) << blocker.Message().toStdString();
        EXPECT_EQ(Bytes(temp.File("A.DB")), "new A.DB");
        EXPECT_EQ(Bytes(temp.File("B.DB")), "old B.DB");
        EXPECT_FALSE(QFileInfo(temp.File("B.DB")).isSymLink());
        EXPECT_EQ(Bytes(temp.File("B.DB-journal")), "old B.DB-journal");
        EXPECT_FALSE(QFileInfo::exists(temp.File("Restore")));
    }
}

// A staging folder that leads back into the data folder (a link made by hand) never takes a
// data file: a mark seen through it names the file that would have to move onto itself; without
// a mark, the next restore drops the link, not what it leads to.
TEST(StagedSet, AStagingFolderThatLeadsIntoTheDataFolderTakesNoDataFile) {
    TempFolder temp;
    ASSERT_TRUE(QFile::link(temp.Path(), temp.File("Restore")));
    QStringList live;
    for (int i = 0; i < 20; ++i) {
        live << QString("T%1.DB").arg(i);
        ASSERT_TRUE(Write(temp.File(live.last()), "live"));
    }
    live.sort();
    const auto tables = [&temp] {
        return QDir(temp.Path())
            .entryList({"*.DB"}, QDir::Files, QDir::Name)
            .join(' ')
            .toStdString();
    };
    ASSERT_TRUE(Write(temp.File("Restore/.ready"), ""));
    const StagedSet::Blocker blocker = StagedSet::FinishInterrupted(temp.Path());
    EXPECT_EQ(blocker.Why, StagedSet::Blocker::Stays);
    EXPECT_EQ(QFileInfo(blocker.File).path(), temp.Path());
    EXPECT_EQ(tables(), live.join(' ').toStdString());

    ASSERT_TRUE(QFile::remove(temp.File(".ready")));
    {
        const StagedSet set(temp.Path());
        EXPECT_TRUE(set.Ready());
        EXPECT_FALSE(QFileInfo(temp.File("Restore")).isSymLink());
    }
    EXPECT_EQ(tables(), live.join(' ').toStdString());
    for (const QString& name : live)
        EXPECT_EQ(Bytes(temp.File(name)), "live") << name.toStdString();
}

// A file put into the staging folder while the set moves keeps the mark, named, and the next
// run puts it in place too: the mark never goes while a staged file is left.
TEST(StagedSet, TheMarkStaysWhileAStagedFileIsLeft) {
    TempFolder temp;
    {
        StagedSet set(temp.Path());
        ASSERT_TRUE(Write(set.StagedFile("A.DB"), "new A.DB"));
        ASSERT_TRUE(set.Sync());
        ASSERT_TRUE(set.HoldLiveFiles().IsNone());
        StagedSet::AfterStep = [&](StagedSet::Step step) {
            if (step == StagedSet::FirstMoved)
                Write(set.StagedFile("B.DB"), "new B.DB");
        };
        EXPECT_EQ(set.PutInPlace(), StagedSet::Unfinished);
        StagedSet::AfterStep = nullptr;
        EXPECT_EQ(set.Unmoved().Why, StagedSet::Blocker::Stays);
        EXPECT_EQ(set.Unmoved().Other, temp.File("Restore/B.DB"));
    }
    EXPECT_TRUE(StagedSet::FinishInterrupted(temp.Path()).IsNone());
    EXPECT_EQ(Bytes(temp.File("B.DB")), "new B.DB");
    EXPECT_FALSE(StagedSet::IsMarked(temp.Path()));
}
