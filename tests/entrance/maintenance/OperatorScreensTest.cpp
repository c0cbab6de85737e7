/*
 * Opens the maintenance screens as windows inside a main area and checks four things: the settings
 * file's permissions after each save, where the status lines sit and whether their text fits,
 * whether the backup progress text fits, and which folder the restore dialog opens in. The fixture
 * shows the area and registers it with SetMainArea, so that each OpenMdiChild places its form
 * inside it. Tests reach the forms and the current operator through the shared EntranceSession().
 * Screenshots go to TestOutputFolder() so a person can check them by eye.
 */
#include "base/Registry.h"
#include "components/dbctrls/DBEdit.h"
#include "entrance/common/EntranceSession.h"
#include "entrance/common/Unit_Common.h"
#include "entrance/maintenance/Brevane.h"
#include "entrance/maintenance/Form_BackupSetup.h"
#include "entrance/maintenance/Form_CategorySetup.h"
#include "entrance/maintenance/Form_CompanySetup.h"
#include "entrance/maintenance/Form_LogDelete.h"
#include "entrance/maintenance/Form_OperatorSetup.h"
#include "tests/entrance/ScreenFixture.h"
#include "ui/FileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QPushButton>
#include <QSizeGrip>
#include <QStatusBar>
#include <sys/stat.h>

using namespace entrance;

namespace {

// The maintenance screens in a main area, as the menu opens them.
struct OperatorScreens : ScreenFixture {
    QMdiArea Area;
    TMessageAnswers Answers;

    OperatorScreens() {
        Area.resize(1200, 800);
        Area.show();
        SetMainArea(&Area);
    }
    ~OperatorScreens() override {
        for (TForm* form : std::initializer_list<TForm*>{EntranceSession().frmCompanySetup,
                                                         EntranceSession().frmBackupSetup})
            delete form;
        // Area is destroyed only after this body runs, so the main area is unregistered first and
        // nothing is left pointing at a deleted widget.
        SetMainArea(nullptr);
    }
};

// The permission bits of a file.
unsigned Mode(const QString& file) {
    struct stat info {};
    // The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the
    // file type bits: a regular file's 0100600 becomes 0600. A failed stat gives 0, so a missing
    // file fails any mode check.
    return stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// The settings file holds the administrator's password: a save leaves it readable by its owner
// only, when it is made and when it was left open to others.
TEST_F(OperatorScreens, SettingsFileIsTheOwnersOnlyAfterASave) {
    const QString store = TRegistry::StoreFileName();
    // Removing the file makes the first round check a newly created file.
    QFile::remove(store);
    // The two names differ, so each round stores a real change.
    for (const QString name : {"山田商事", "山田工業"}) {
        TfrmCompanySetup* form = OpenMdiChild(EntranceSession().frmCompanySetup);
        ASSERT_TRUE(form);
        form->DBEdit1->setFocus();
        form->DBEdit1->selectAll();
        form->DBEdit1->insert(name);
        form->btnOK->click();
        // Runs the pending deletions, so the form closed by OK is gone before the next round opens
        // it again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ReadAppRegistry("CompanyName"), name);
        EXPECT_EQ(Mode(store), 0600u) << name.toStdString();
        // Opening the file to others makes the second save tighten a file that already exists.
        ASSERT_EQ(chmod(QFile::encodeName(store).constData(), 0644), 0);
    }
}

// Each set-up screen says what it is for in its status line: at its foot, inside its frame in
// the main area, its text whole.
TEST_F(OperatorScreens, EachScreenShowsItsStatusLine) {
    // These rows give the category and operator screens something to load.
    Run("INSERT INTO M_部門 (部門コード,部門名) VALUES (1,'総務')");
    Run("INSERT INTO M_オペレーター VALUES (1,'root',0,'',37000,'r')");
    EntranceSession().CurrentOperator = {1, "root", 0, "r"};
    const auto opened = [](auto& global) -> std::pair<TForm*, QStatusBar*> {
        auto* form = OpenMdiChild(global);
        // A form that fails to open yields a null bar, which the ASSERT below reports.
        return {form, form ? form->StatusBar1 : nullptr};
    };
    const struct {
        const char* picture;
        std::function<std::pair<TForm*, QStatusBar*>()> open;
        QString text;
    } cases[] = {
        {"TfrmCategorySetup", [&] { return opened(EntranceSession().frmCategorySetup); },
         "　部門を登録します。"},
        {"TfrmCompanySetup", [&] { return opened(EntranceSession().frmCompanySetup); },
         "　事業所の基本情報を登録します。"},
        {"TfrmOperatorSetup", [&] { return opened(EntranceSession().frmOperatorSetup); },
         "　管理者のパスワードを変更することが出来ます。"},
        {"TfrmLogDelete", [&] { return opened(EntranceSession().frmLogDelete); },
         "　現在参照可能な記録を削除することが出来ます。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const auto [form, bar] = c.open();
        ASSERT_TRUE(form && bar);
        // Lets the layouts settle before anything is measured.
        QCoreApplication::processEvents();
        QWidget* frame = form->parentWidget();
        EXPECT_EQ(bar->currentMessage(), c.text);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GE(bar->height(), bar->sizeHint().height());
        // A status bar writes its message from 6 px in, up to 12 px before its end or 2 px
        // before its size grip.
        int room = bar->width() - 12 - 6;
        if (const auto* grip = bar->findChild<QSizeGrip*>(); grip && grip->isVisible())
            room = std::min(room, grip->x() - 2 - 6);
        EXPECT_LE(bar->fontMetrics().horizontalAdvance(c.text), room);
        EXPECT_TRUE(
            frame->contentsRect().contains(QRect(bar->mapTo(frame, QPoint()), bar->size())));
        // Every other visible child must end above the bar, so nothing covers it.
        for (const QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == bar || !other->isVisible())
                continue;
            EXPECT_LE(other->geometry().bottom(), bar->geometry().top())
                << other->metaObject()->className();
        }
        frame->grab().save(TestOutputFolder() + "/" + c.picture + "_status.png");
        form->close();
        // Deletes the closed form before the next case opens another one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Clears the operator so later tests start with nobody logged in.
    EntranceSession().CurrentOperator = {};
}

// The backup's progress panel shows its longest text whole.
TEST_F(OperatorScreens, BackupProgressShowsTheWholeText) {
    TfrmBackupSetup* form = OpenMdiChild(EntranceSession().frmBackupSetup);
    ASSERT_TRUE(form);
    const QString text = "認証機コミュニケーションを停止しています。";
    form->StatusPanel1->setText(text);
    // The panel is measured only after its new text has been laid out.
    QCoreApplication::processEvents();
    EXPECT_GE(form->StatusPanel1->contentsRect().width(),
              form->StatusPanel1->fontMetrics().horizontalAdvance(text));
    form->grab().save(TestOutputFolder() + "/TfrmBackupSetup_progress.png");
}

// The restore's folder dialog opens where the last backup went, also after another folder
// dialog looked elsewhere, and its side bar shows its places' names whole.
TEST_F(OperatorScreens, RestoreFolderDialogOpensInTheBackupFolder) {
    // Cleared so the result does not depend on a value set outside the test.
    qunsetenv("BREVANE_FOLDER");
    const QString backups = Temp.File("backups");
    const QString elsewhere = Temp.File("elsewhere");
    ASSERT_TRUE(QDir().mkpath(backups) && QDir().mkpath(elsewhere));
    const QString file = Temp.File("ENTRANCESTATE.DB");
    QFile data(file);
    ASSERT_TRUE(data.open(QIODevice::WriteOnly) && data.write("state") == 5);
    data.close();

    // Each guard from pick handles the next file dialog while the guard is alive: it moves the
    // dialog to `folder` and accepts. The scoped blocks below end each guard before the next
    // dialog opens.
    const auto pick = [](const QString& folder) {
        return std::make_unique<TOnModal<QFileDialog>>([folder](QFileDialog* dialog) {
            dialog->setDirectory(folder);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    ClearResFile();
    // The resource list holds only this five-byte file, which the backup then copies into
    // `backups`.
    AddResFile(file);
    {
        const auto picking = pick(backups);
        ASSERT_TRUE(StartBackup(nullptr, "CompName"));
    }
    {
        const auto picking = pick(elsewhere);
        // A different folder dialog now looks in `elsewhere`; the restore dialog must still open
        // in `backups`.
        ASSERT_EQ(GetExistingDirectory(nullptr, "PDF"), elsewhere);
    }

    QString opened;
    int sideBarWidth = 0, sideBarNeeds = 0;
    const TOnModal<QFileDialog> look([&](QFileDialog* dialog) {
        opened = dialog->directory().absolutePath();
        auto* sideBar = dialog->findChild<QListView*>("sidebar");
        sideBarWidth = sideBar->viewport()->width();
        // The width the widest place name needs.
        sideBarNeeds = sideBar->sizeHintForColumn(0);
        dialog->grab().save(TestOutputFolder() + "/QFileDialog_restore.png");
        // Rejecting the dialog makes StartRestore return Cancelled without restoring anything.
        dialog->reject();
    });
    EXPECT_EQ(StartRestore(nullptr, Temp.File("live"), "CompName"), TRestoreResult::Cancelled);
    EXPECT_EQ(opened, backups);
    EXPECT_GE(sideBarWidth, sideBarNeeds);
}
