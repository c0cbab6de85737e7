#include "base/DateTime.h"
#include "components/grids/MOStringGrid.h"
#include "components/grids/StrSortGrid.h"
#include "dbengine/Query.h"
#include "entrance/common/EntranceSession.h"
#include "entrance/common/Form_Message.h"
#include "entrance/common/ResourceStrings.h"
#include "entrance/common/Unit_CommonWait.h"
#include "entrance/data/RecordCheck.h"
#include "entrance/data/Unit_TempTables.h"
#include "entrance/frame/MdiMainMenu.h"
#include "entrance/frame/ProgramLook.h"
#include "entrance/liveviews/Form_EntranceGroupNowView.h"
#include "entrance/liveviews/Form_EntranceGroupNowViewList.h"
#include "entrance/liveviews/Form_EntranceNowView.h"
#include "entrance/liveviews/Frame_EntranceGroupNowView.h"
#include "entrance/maintenance/Form_CategorySetup.h"
#include "entrance/maintenance/Form_OperatorSetup.h"
#include "entrance/persons/Form_UserEntranceGazo.h"
#include "entrance/persons/Form_UserEntry.h"
#include "entrance/reports/masterlists/Report_Bumon.h"
#include "entrance/reports/masterlists/Report_Jigyosyo.h"
#include "entrance/reports/persons/Form_PrintRiyosya.h"
#include "entrance/reports/printsetup/Form_PrintSetupByEntrance.h"
#include "entrance/units/Form_EntranceItemSetup.h"
#include "entrance/units/Form_EntranceItemSetup_Sub0.h"
#include "protocol/CommRequests.h"
#include "storage/StagedSet.h"
#include "tests/common/ModalWindow.h"
#include "tests/entrance/ClickRow.h"
#include "tests/entrance/EntranceFixture.h"
#include "tests/entrance/reports/ReportRun.h"
#include "ui/ApplicationTitle.h"
#include "ui/CopyData.h"
#include "ui/Form.h"
#include "ui/ShowMessage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextLayout>
#include <QTime>
#include <QTreeView>
#include <QTreeWidget>

using namespace entrance;

namespace {

// The main window, shown and active, on a data folder with a running unit, two departments and
// two persons.
struct OperatorScreens : EntranceFixture {
    TmdiMainMenu Main;

    OperatorScreens() {
        Clock::SetNow([] { return EncodeDate(2026, 3, 10) + 0.5; });
        Run("INSERT INTO entranceState (認証機ID,認証機名,作動状況) VALUES (1,'正面',1)", true);
        Run("INSERT INTO M_部門 (部門コード,部門名) VALUES (1,'総務'), (2,'営業')");
        Run("INSERT INTO M_個人情報 (個人コード,氏名,ﾌﾘｶﾞﾅ,部門コード) VALUES "
            "('0001','山田','ﾔﾏﾀﾞ',1), ('0002','佐藤','ｻﾄｳ',2)");
        Main.resize(1200, 800);
        Main.show();
        QApplication::setActiveWindow(&Main);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Main));
    }
    ~OperatorScreens() override {
        for (QMdiSubWindow* sub : Main.MdiArea->subWindowList())
            delete sub;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clock::SetNow({});
    }
    // The person screen as its menu button opens it, editing the person of list row `row`.
    TfrmUserEntry* OpenPersonScreen(int row) {
        Main.BitBtn11->click();
        TfrmUserEntry* screen = EntranceSession().frmUserEntry;
        if (screen) {
            screen->UserGrid->SetRow(row);
            screen->btnEditClick();
        }
        return screen;
    }
    // Lets the window system's answers (activation, focus) arrive, as between two clicks.
    static void Settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The dialog's frame is the active one and lies above `screen`'s.
    ::testing::AssertionResult InFront(QWidget* dialog, QWidget* screen) {
        Settle();
        const QList<QMdiSubWindow*> stack = Main.MdiArea->subWindowList(QMdiArea::StackingOrder);
        auto* dialogFrame = qobject_cast<QMdiSubWindow*>(dialog->parentWidget());
        auto* screenFrame = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
        if (QMdiSubWindow* active = Main.MdiArea->activeSubWindow(); active != dialogFrame)
            return ::testing::AssertionFailure()
                   << "active: " << (active ? active->windowTitle().toStdString() : "none");
        if (stack.indexOf(dialogFrame) < stack.indexOf(screenFrame))
            return ::testing::AssertionFailure() << "the dialog lies below the screen";
        return ::testing::AssertionSuccess();
    }
    // Clicks the title bar of the screen's frame, then its contents.
    static void ClickOn(QWidget* screen, QWidget* contents) {
        QWidget* frame = screen->parentWidget();
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 3, 8));
        QTest::mouseClick(contents, Qt::LeftButton, {}, QPoint(20, 10));
    }
    // Unit 1 holds `count` records of person 0001 today, one a second from 8:00.
    void AddTodaysRecords(int count) {
        CreateTempLogTable(TodaysLog);
        QStringList rows;
        for (int i = 0; i < count; ++i) {
            rows << QString("('0001',%1,'3/10/2026, %2',1,1)")
                        .arg(i % 2 ? 21 : 11)
                        .arg(QTime(8, 0).addSecs(i).toString("HH:mm:ss"));
            if (rows.size() == 500 || i == count - 1) {
                Run("INSERT INTO " + TodaysLog +
                        " (個人コード,操作種別,操作日時,エラー種別,認証機ID) VALUES " +
                        rows.join(','),
                    true);
                rows.clear();
            }
        }
    }
    // 認証機別記録印刷 › 記録 of unit 1 today, as the operator asks for it; returns once the
    // preview has closed, with the screen closed too.
    void PrintUnitRecords() {
        Main.BitBtn18->click();
        TfrmPrintSetupByEntrance* screen = EntranceSession().frmPrintSetupByEntrance;
        ASSERT_TRUE(screen);
        screen->RadioLog->click();
        screen->RadioItem->click();
        screen->cmbItem->setCurrentIndex(0);
        QTest::mouseClick(screen->btnPrint, Qt::LeftButton);
        screen->btnCLOSE->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The month table of today, 10 March 2026 (the fixture's clock).
    const QString TodaysLog = "ENTRANCE_LOG2026_03";

    // Runs `act` on the preview of the business office list, then closes the preview.
    static void OnOfficeListPreview(const std::function<void()>& act) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!rptPreview || !rptPreview->isVisible())
                return;
            poll.stop();
            act();
            rptPreview->close();
        });
        poll.start(10);
        OpenReport(EntranceSession().Rep_Jigyosyo);
    }
};

// Runs `act` on the first message box that comes up while the timer lives, once it has been
// shown and the events after its show have run, then closes the box.
class TOnMessageBox {
public:
    explicit TOnMessageBox(std::function<void(QMessageBox*)> act) {
        QObject::connect(&FTimer, &QTimer::timeout, [this, act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || ++FTicks < 3)
                return;
            FTimer.stop();
            act(box);
            box->done(QMessageBox::Ok);
        });
        FTimer.start(10);
    }

private:
    QTimer FTimer;
    int FTicks = 0;
};

// The label shows each of its lines whole: laid out as the label lays them out at its width,
// wrapped only where it wraps, each fits its width and all of them its height.
::testing::AssertionResult HoldsEveryLine(const QLabel* label) {
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    qreal height = 0;
    for (const QString& text : label->text().split('\n')) {
        QTextLayout layout(text, label->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            if (line.naturalTextWidth() > room.width())
                return ::testing::AssertionFailure()
                       << text.toStdString() << ": " << line.naturalTextWidth() << " px in "
                       << room.width();
            height += line.height();
        }
        layout.endLayout();
    }
    if (height > room.height() + 1)
        return ::testing::AssertionFailure() << height << " px of lines in " << room.height();
    return ::testing::AssertionSuccess();
}

// The width a window manager's title bar takes besides its text: the window's icon and the
// minimise, maximise and close buttons, with the spaces between them.
constexpr int TitleBarButtons = 100;
// The height of a window manager's title bar over a window.
constexpr int TitleBarHeight = 20;

// A screen with a list, once it is open: the form, the list and its close button.
struct TListScreen {
    QWidget* Form = nullptr;
    TCustomGrid* List = nullptr;
    QAbstractButton* Close = nullptr;
};

// The screen `global` holds, with the list and the close button of those names; empty while no
// screen is open.
template <class TScreen, class TList>
std::function<TListScreen()> ListScreen(const QPointer<TScreen>& global, TList* TScreen::*list,
                                        QPushButton* TScreen::*close) {
    return [&global, list, close]() -> TListScreen {
        if (!global)
            return {};
        return {global.data(), global->*list, global->*close};
    };
}

} // namespace

// The person print dialog stays in front of the person screen it disabled: after its preview
// closes, and after a click on the screen's title bar or contents, which the disabled screen
// does not take.
TEST_F(OperatorScreens, PersonPrintDialogStaysInFrontOfItsScreen) {
    TfrmUserEntry* screen = OpenPersonScreen(2);
    ASSERT_TRUE(screen);
    screen->btnPrint->click();
    QPointer<TfrmPrintRiyosya> dialog = EntranceSession().frmPrintRiyosya;
    ASSERT_TRUE(dialog);
    QWidget* screenFrame = screen->parentWidget();
    EXPECT_TRUE(InFront(dialog, screen));
    EXPECT_FALSE(screenFrame->isEnabled()) << "its frame and title bar too";

    RunReportBy([&] { dialog->btnPrint->click(); }, "OperatorScreens_person_list", 0);
    EXPECT_TRUE(InFront(dialog, screen)) << "after the preview closed";
    ClickOn(screen, screen->UserGrid->viewport());
    EXPECT_TRUE(InFront(dialog, screen)) << "after a click on the screen";
    Main.grab().save(TestOutputFolder() + "/TfrmPrintRiyosya_over_TfrmUserEntry.png");

    dialog->btnCLOSE->click();
    Settle();
    EXPECT_TRUE(screen->isEnabled());
    EXPECT_EQ(Main.MdiArea->activeSubWindow(), screenFrame);
}

// The person print dialog's list shows a person with a 7-character code and a long name whole.
TEST_F(OperatorScreens, PersonPrintDialogListShowsTheWholeItem) {
    Run("INSERT INTO M_個人情報 (個人コード,氏名,ﾌﾘｶﾞﾅ,部門コード) VALUES "
        "('0000005','長谷川 五郎左衛門之助','ﾊｾｶﾞﾜ',1)");
    TfrmUserEntry* screen = OpenPersonScreen(1);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->GetCurrentUserCode(), "0000005");
    screen->btnPrint->click();
    QPointer<TfrmPrintRiyosya> dialog = EntranceSession().frmPrintRiyosya;
    ASSERT_TRUE(dialog);
    dialog->RadioRiyousya->click();
    Settle();
    QComboBox* list = dialog->cmbItem;
    ASSERT_EQ(list->currentText(), "0000005:長谷川 五郎左衛門之助");
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    EXPECT_GE(field.width(), list->fontMetrics().horizontalAdvance(list->currentText()));
    EXPECT_GE(dialog->cmbGroup->width(), dialog->cmbGroup->sizeHint().width());
    dialog->grab().save(TestOutputFolder() + "/TfrmPrintRiyosya.png");
    dialog->btnCLOSE->click();
}

// The image dialog, too, keeps the person screen behind it until it closes.
TEST_F(OperatorScreens, ImageDialogStaysInFrontOfThePersonScreen) {
    TCopyDataServer comm(CommCaption, [](const TCopyData&) {});
    ASSERT_TRUE(comm.Start());
    TfrmUserEntry* screen = OpenPersonScreen(1);
    ASSERT_TRUE(screen);
    screen->btnImage->click();
    QPointer<TfrmUserEntranceGazo> dialog = EntranceSession().frmUserEntranceGazo;
    ASSERT_TRUE(dialog);
    ClickOn(screen, screen->UserGrid->viewport());
    EXPECT_TRUE(InFront(dialog, screen));
    dialog->btnCancel->click();
    Settle();
    EXPECT_TRUE(screen->isEnabled());
}

// Typing a stored person's code into a new entry edits that person: the list's highlight moves
// to that person's row.
TEST_F(OperatorScreens, PersonListHighlightFollowsThePersonOnTheScreen) {
    TfrmUserEntry* screen = OpenPersonScreen(1);
    ASSERT_TRUE(screen);
    screen->btnNewClick();
    QStringList messages;
    const TMessageAnswers answers(messages, QMessageBox::Ok);
    screen->Ed_Code->setText("0002");
    screen->Ed_Name->setFocus(); // leaves the code
    EXPECT_EQ(messages, QStringList{}) << "no question";
    EXPECT_EQ(screen->GetCurrentUserCode(), "0002");
    EXPECT_EQ(screen->UserGrid->Cells(0, screen->UserGrid->Row()), "0002");
    screen->RadioAllClick();
    EXPECT_EQ(screen->UserGrid->Cells(0, screen->UserGrid->Row()), "0002")
        << "also once the list is built again";
    screen->grab().save(TestOutputFolder() + "/TfrmUserEntry_highlight.png");
}

// The wait window opens at left 50, twice the height of the main window's top panel down.
TEST_F(OperatorScreens, WaitWindowOpensBelowTheMainWindowsTopPanel) {
    Main.move(40, 30);
    Settle();
    QWidget screen;
    {
        const TWaitWindowScope wait(&screen, "データを取得しています。");
        ASSERT_TRUE(EntranceSession().frmMessage);
        EXPECT_EQ(EntranceSession().frmMessage->frameGeometry().topLeft(),
                  Main.frameGeometry().topLeft() + QPoint(50, 2 * Main.Panel1->height()));
        EntranceSession().frmMessage->grab().save(TestOutputFolder() + "/TfrmMessage.png");
    }
}

// The wait window shows its text and a moving bar while a long report builds its pages: what
// the window system asks once the work has begun (a window manager's first paint of the
// window) is served meanwhile, not after the work.
TEST_F(OperatorScreens, WaitWindowPaintsItsTextAndBarWhileAReportBuilds) {
    QStringList persons;
    for (int i = 1; i <= 600; ++i)
        persons << QString("('%1','利用者%2','ﾘﾖｳｼｬ',1)").arg(1000 + i).arg(i);
    Run("INSERT INTO M_個人情報 (個人コード,氏名,ﾌﾘｶﾞﾅ,部門コード) VALUES " + persons.join(','));
    TfrmUserEntry* screen = OpenPersonScreen(1);
    ASSERT_TRUE(screen);
    screen->btnPrint->click();
    QPointer<TfrmPrintRiyosya> dialog = EntranceSession().frmPrintRiyosya;
    ASSERT_TRUE(dialog);

    QImage seen;
    QString text;
    int value = -1, maximum = 0;
    QTimer asked; // stands for the window system's request, due as soon as events run
    asked.setInterval(0);
    QObject::connect(&asked, &QTimer::timeout, [&] {
        TfrmMessage* wait = EntranceSession().frmMessage;
        if (!seen.isNull() || !wait || !wait->PBar1->isVisible() ||
            (rptPreview && rptPreview->isVisible()))
            return;
        seen = wait->screen()->grabWindow(wait->winId()).toImage();
        text = wait->Ed_Message->text() + wait->Ed_MainMes->text();
        value = wait->PBar1->value();
        maximum = wait->PBar1->maximum();
        seen.save(TestOutputFolder() + "/TfrmMessage_report.png");
    });
    asked.start();
    RunReportBy([&] { dialog->btnPrint->click(); }, "OperatorScreens_long_person_list", 0);
    dialog->btnCLOSE->click();

    ASSERT_FALSE(seen.isNull()) << "no event ran while the pages were built";
    EXPECT_EQ(text, LoadStr(65150) + "しばらくお待ち下さい・・・。");
    EXPECT_GT(maximum, 0);
    EXPECT_LE(value, maximum);
    QSet<QRgb> colours;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            colours.insert(seen.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "painted, not an empty frame";
}

// The person screen opened from the menu takes a new person: the code typed at once lands in
// the code field. Tab then walks the screen as it reads: the filters, the list, the person's
// fields, and the command buttons row by row, 閉じる last.
TEST_F(OperatorScreens, PersonScreenStartsInTheCodeFieldAndTabsInTheScreensOrder) {
    Main.BitBtn11->click();
    TfrmUserEntry* screen = EntranceSession().frmUserEntry;
    ASSERT_TRUE(screen);
    Settle();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "0009");
    EXPECT_EQ(screen->Ed_Code->text(), "0009");
    screen->grab().save(TestOutputFolder() + "/TfrmUserEntry_new.png");

    QList<QWidget*> walked;
    for (QWidget* w = QApplication::focusWidget(); w && !walked.contains(w);
         w = QApplication::focusWidget()) {
        walked << w;
        QTest::keyClick(w, Qt::Key_Tab);
        if (walked.size() > 60)
            break;
    }
    QList<QWidget*> order;
    order << screen->RadioAll << screen->cmbCategory << screen->btnClear << screen->UserGrid
          << screen->Ed_Code << screen->Ed_Name << screen->cmbBlood << screen->btnEdit
          << screen->btnNew << screen->btnOK << screen->btnEnterCancel << screen->btnPrint
          << screen->btnEntrance << screen->btnCLOSE;
    const qsizetype start = walked.indexOf(order.first());
    QList<QWidget*> seen;
    for (qsizetype i = 0; i < walked.size(); ++i) {
        QWidget* w = walked[(start + i) % walked.size()];
        if (order.contains(w))
            seen << w;
    }
    QStringList names;
    for (QWidget* w : seen)
        names << (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                    : w->metaObject()->className());
    EXPECT_EQ(seen, order) << names.join(" > ").toStdString();
}

// The file dialog of a PDF speaks Japanese, dates and side bar included, and offers the report's
// caption without its blanks in the user's documents folder.
TEST_F(OperatorScreens, PdfFileDialogOffersTheCaptionInTheDocumentsFolderInJapanese) {
    ASSERT_TRUE(SetProgramLook());
    TempFolder config;
    const QString documents = config.File("書類");
    ASSERT_TRUE(QDir().mkpath(documents));
    QFile dirs(config.File("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(QString("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents).toUtf8());
    dirs.close();
    QFile old(documents + "/前回.pdf");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.setFileTime(QDateTime(QDate(2026, 12, 11), QTime(9, 5)), QFileDevice::FileModificationTime);
    old.close();
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.Path().toUtf8());
    Printer()->SetOutputFileName({});

    QString folder, name, size, date, fileNameLabel;
    int sideBarWidth = 0, sideBarNeeds = 0;
    QStringList buttons;
    QTimer fileDialog;
    QObject::connect(&fileDialog, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* list = dialog->findChild<QTreeView*>("treeView");
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            if (list->model()->index(r, 0, root).data().toString() == "前回.pdf") {
                size = list->model()->index(r, 1, root).data().toString();
                date = list->model()->index(r, 3, root).data().toString();
            }
        if (date.isEmpty())
            return; // the folder is still being read
        fileDialog.stop();
        folder = dialog->directory().absolutePath();
        name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        fileNameLabel = dialog->findChild<QLabel*>("fileNameLabel")->text();
        for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
            buttons << button->text();
        auto* sideBar = dialog->findChild<QListView*>("sidebar");
        sideBarWidth = sideBar->viewport()->width();
        sideBarNeeds = sideBar->sizeHintForColumn(0);
        dialog->grab().save(TestOutputFolder() + "/QFileDialog.png");
        dialog->reject();
    });
    fileDialog.start(10);
    OnOfficeListPreview([] {
        frmPrintSet->show();
        frmPrintSet->btnPrint->click();
        frmPrintSet->close();
    });
    qputenv("XDG_CONFIG_HOME", savedConfig);

    EXPECT_EQ(folder, documents);
    EXPECT_EQ(name, "事業所情報.pdf");
    EXPECT_EQ(size, "0 バイト");
    EXPECT_EQ(date, "2026/12/11 9:05");
    EXPECT_EQ(fileNameLabel, "ファイル名(&N):");
    EXPECT_EQ(buttons, QStringList({"保存(&S)", "キャンセル"}));
    EXPECT_GE(sideBarWidth, sideBarNeeds) << "コンピュータ whole in the side bar";
}

// A PDF that cannot be written, found as the job begins or as it ends: the message names the
// file and the reason, and the preview stays open for another try.
TEST_F(OperatorScreens, PdfThatCannotBeWrittenIsNamedWithTheReason) {
    ASSERT_TRUE(QDir().mkpath(Temp.File("フォルダ.pdf")));
    const struct {
        QString File, Reason;
    } cases[] = {
        {Temp.File("無い/事業所情報.pdf"), "フォルダ「" + Temp.File("無い") + "」がありません。"},
        {Temp.File("フォルダ.pdf"), "同じ名前のフォルダがあります。"},
        // A full disk: the file opens, its writing fails.
        {"/dev/full", "ディスクに空きがないか、書き込めない場所です。"},
    };
    for (const auto& c : cases) {
        QStringList messages;
        bool previewStayed = false;
        OnOfficeListPreview([&] {
            const TMessageAnswers answers(messages);
            Printer()->SetPrinterIndex(-1);
            ASSERT_TRUE(Printer()->IsPdf());
            Printer()->SetOutputFileName(c.File);
            frmPrintSet->show();
            frmPrintSet->btnPrint->Click();
            previewStayed = rptPreview && rptPreview->isVisible();
            frmPrintSet->close();
        });
        EXPECT_EQ(messages, QStringList{"PDFファイル「" + c.File + "」に書き込めませんでした。\n" +
                                        c.Reason});
        EXPECT_TRUE(previewStayed) << c.File.toStdString();
    }
}

// A short message gets a box wide enough for its whole title (in the bold face window managers
// show titles in) beside the title bar's buttons, not a title cut to "…".
TEST_F(OperatorScreens, MessageBoxShowsItsWholeTitle) {
    SetApplicationTitle("入退室管理");
    int width = 0;
    const TOnMessageBox look([&](QMessageBox* box) {
        width = box->frameGeometry().width();
        box->grab().save(TestOutputFolder() + "/QMessageBox_finished.png");
    });
    ShowMessage("終了しました。");
    SetApplicationTitle({});
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    EXPECT_GE(width, QFontMetrics(titleFont).horizontalAdvance("入退室管理") + TitleBarButtons);
}

// A message box that comes up while the wait window shows finds the wait window above it, clear
// of the title bar the window manager adds over the box once it is shown (offscreen, as at the
// moment the box is shown, the box has no frame yet).
TEST_F(OperatorScreens, WaitWindowKeepsClearOfTheTitleBarOfAMessageBox) {
    QWidget screen;
    const TWaitWindowScope wait(&screen, "ネットワークコンピュータの一覧を取得しています。");
    ASSERT_TRUE(EntranceSession().frmMessage);
    QApplication::setActiveWindow(&Main); // a window manager gives the wait window no focus
    QRect waitFrame, boxArea;
    const TOnMessageBox look([&](QMessageBox* box) {
        waitFrame = EntranceSession().frmMessage->frameGeometry();
        boxArea = box->geometry();
        box->screen()->grabWindow(0).save(TestOutputFolder() + "/TfrmMessage_over_QMessageBox.png");
    });
    ShowMessage("ネットワークコンピュータが見つかりませんでした。");
    EXPECT_LT(waitFrame.bottom(), boxArea.top() - TitleBarHeight);
    EXPECT_GE(waitFrame.top(), 0);
}

// The messages of the screens show whole in the program's message box: as wide as the longest
// line, up to a share of the screen and wrapped beyond it, as tall as all lines, with the whole
// title, and inside a 1024x768 screen.
TEST_F(OperatorScreens, MessageBoxesShowEveryLineWhole) {
    SetApplicationTitle("入退室管理");
    const QString folder = "/home/nyutaishitsu/Zezoduzu/Reruzida/";
    const QString unfinished =
        "リストアが完了していないため、データを開けませんでした。\n" +
        StagedSet::Blocker(StagedSet::Blocker::ReadOnly, folder + "ENTRANCE_LOG2026_12.DB")
            .Message() +
        "\nその後もう一度操作すると、残りのファイルを置き換えてデータを開きます。";
    const struct {
        const char* picture;
        QString text;
        unsigned flags;
    } cases[] = {
        {"RowChanged", ERecordChanged(TRowChange::Changed).Message(), MB_OK},
        {"RestoreQuestion",
         "2026/01/15 12:00 のバックアップデータでリストアします。\r\n"
         "現在のデータは置き換えられ、元に戻すことは出来ません。よろしいですか？",
         MB_OKCANCEL},
        {"RestoreHeld",
         StagedSet::Blocker(StagedSet::Blocker::Held, folder + "VODURAVIRIVE.MDB").Message(),
         MB_OK},
        {"RestoreNotDone",
         "リストアは行われませんでした。\r\n認証機コミュニケーションを起動してください。", MB_OK},
        {"LogDeletion", "削除したデータを復帰することは出来ません。よろしいですか？", MB_OKCANCEL},
        {"BackupFailed",
         folder + "backup/2026/12/PC-JIMUSHITSU-01.new/ENTRANCE_LOG2026_12.DB をバックアップでき"
                  "ませんでした。\r\n"
                  "前回のバックアップデータはそのまま残っています。",
         MB_OK},
        {"PersonDeletion",
         "0000004 : 長谷川 五郎左衛門之助 さんを削除します。\r"
         "削除すると認証できなくなります。よろしいですか？",
         MB_OKCANCEL},
        {"UnfinishedRestore", unfinished, MB_OK},
        {"Finished", "終了しました。", MB_OK},
    };
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleNeeds =
        QFontMetrics(titleFont).horizontalAdvance("入退室管理") + TitleBarButtons;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        bool seen = false;
        const TOnMessageBox look([&](QMessageBox* box) {
            seen = true;
            auto* label = box->findChild<QLabel*>("MessageLines");
            ASSERT_TRUE(label);
            EXPECT_TRUE(HoldsEveryLine(label));
            const QRect frame = box->frameGeometry();
            EXPECT_TRUE(box->screen()->availableGeometry().contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                << " in " << box->screen()->availableGeometry().width() << "x"
                << box->screen()->availableGeometry().height();
            EXPECT_LE(frame.width(), 1024);
            EXPECT_LE(frame.height(), 768);
            EXPECT_GE(frame.width(), titleNeeds);
            box->grab().save(TestOutputFolder() + "/QMessageBox_" + c.picture + ".png");
        });
        MessageBox(c.text, c.flags);
        EXPECT_TRUE(seen);
    }
    SetApplicationTitle({});
}

// A message too long for one line breaks where Japanese allows: never inside a bracket pair or
// a word and the kana that follow it.
TEST_F(OperatorScreens, MessageBoxesBreakLinesBetweenPhrases) {
    const QString file = "/home/nyutaishitsu/Zezoduzu/Reruzida/VODURAVIRIVE.MDB";
    const struct {
        const char* picture;
        QString text;
        QStringList whole;
    } cases[] = {
        {"FileInUse",
         file + " を置き換えられませんでした（他のプログラムが使用しています）。"
                "そのファイルを使っているプログラムを終了してください。",
         {"置き換えられませんでした", "（他のプログラムが使用しています）。", "使っている",
          "終了してください。"}},
        {"FolderReadOnly",
         "リストアが完了していないため、データを開けませんでした。" + file +
             " を置き換えられませんでした（フォルダに書き込めません）。"
             "フォルダに書き込めるようにしてください。",
         {"完了していないため、", "開けませんでした。", "置き換えられませんでした",
          "（フォルダに書き込めません）。", "書き込めるようにしてください。"}},
        {"ImageCode",
         "既に認証画像が登録されているユーザの個人コードは、変更できません。"
         "認証機コミュニケーションを使用しています。",
         {"認証画像が", "登録されている", "個人コードは、", "変更できません。",
          "認証機コミュニケーションを", "使用しています。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        QStringList lines;
        const TOnMessageBox look([&](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>("MessageLines");
            ASSERT_TRUE(label);
            EXPECT_TRUE(HoldsEveryLine(label));
            EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
            EXPECT_EQ(box->text(), c.text);
            lines = label->text().split('\n');
            box->grab().save(TestOutputFolder() + "/QMessageBox_" + c.picture + ".png");
        });
        MessageBox(c.text);
        EXPECT_GT(lines.size(), 1);
        for (const QString& phrase : c.whole)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& line) { return line.contains(phrase); }))
                << phrase.toStdString() << " cut in " << lines.join(" / ").toStdString();
    }
}

// A click on the row the list highlights loads it, also when the screen has gone on to a new
// entry after a deletion or a store; the list rebuilt and its highlight moved by the screen load
// nothing by themselves. The unit list opens the highlighted unit on a double click. (The room
// list loads nothing on a click: its buttons act on the highlighted room.)
TEST_F(OperatorScreens, AClickOnTheHighlightedRowLoadsIt) {
    Run("INSERT INTO M_個人情報 (個人コード,氏名,ﾌﾘｶﾞﾅ,部門コード) VALUES "
        "('0003','鈴木','ｽｽﾞｷ',1)");
    TfrmUserEntry* persons = OpenPersonScreen(2);
    ASSERT_TRUE(persons);
    ASSERT_EQ(persons->GetCurrentUserCode(), "0002");
    QStringList messages;
    for (const char* step : {"deleted", "stored"}) {
        SCOPED_TRACE(step);
        {
            const TMessageAnswers yes(messages, QMessageBox::Ok);
            if (QString(step) == "deleted") {
                persons->btnDel->click();
            } else {
                persons->Ed_Name->setText("佐藤 一郎");
                persons->btnOK->click();
            }
        }
        ASSERT_EQ(persons->GetCurrentUserCode(), "") << "a new entry, nothing loaded";
        const int row = persons->UserGrid->Row();
        const QString code = persons->UserGrid->Cells(0, row);
        ASSERT_FALSE(code.isEmpty());
        ClickRow(persons->UserGrid, row);
        EXPECT_EQ(persons->GetCurrentUserCode(), code);
        EXPECT_EQ(persons->Ed_Code->text(), code);
    }

    TfrmCategorySetup* departments = OpenMdiChild(EntranceSession().frmCategorySetup);
    ASSERT_TRUE(departments);
    ClickRow(departments->CategoryGrid, 2);
    departments->Ed_Name->setText("営業部");
    departments->btnOK->click();
    ASSERT_EQ(departments->Ed_Code->text(), "3") << "a new department proposed";
    const int row = departments->CategoryGrid->Row();
    ClickRow(departments->CategoryGrid, row);
    EXPECT_EQ(departments->Ed_Code->text(), departments->CategoryGrid->Cells(0, row));
    EXPECT_EQ(departments->Ed_Name->text(), departments->CategoryGrid->Cells(1, row));

    Run("INSERT INTO M_オペレーター VALUES (1,'root',0,'',37000,'r'), (2,'suzuki',1,'',37001,'s')");
    EntranceSession().CurrentOperator = {1, "root", 0, "r"};
    TfrmOperatorSetup* operators = OpenMdiChild(EntranceSession().frmOperatorSetup);
    ASSERT_TRUE(operators);
    QTreeWidget* list = operators->lstOperator;
    ASSERT_EQ(list->currentItem(), list->topLevelItem(0));
    operators->Ed_Operator->setText("root2"); // typed, not stored
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->currentItem()).center());
    EXPECT_EQ(operators->Ed_Operator->text(), "root");
    EntranceSession().CurrentOperator = {};

    TfrmEntranceItemSetup* units = OpenMdiChild(EntranceSession().frmEntranceItemSetup);
    ASSERT_TRUE(units);
    QString opened;
    {
        const TOnModal<TfrmEntranceItemSetup_Sub0> look([&](TfrmEntranceItemSetup_Sub0* dialog) {
            opened = dialog->StaticTextID->text();
            dialog->BtnCancel->click();
        });
        const TRect cell = units->StringGridEx1->CellRect(0, units->StringGridEx1->Row());
        QTest::mouseDClick(units->StringGridEx1->viewport(), Qt::LeftButton, {},
                           QPoint(cell.Left + 4, cell.Top + 4));
    }
    EXPECT_EQ(opened, "1");
}

// The wait window's bar stays hidden while the records are read, and moves while the pages of
// a long report are built: what the window shows whenever it may paint, over a unit record
// report of some 400 pages.
TEST_F(OperatorScreens, WaitWindowBarMovesWhilePagesAreBuilt) {
    AddTodaysRecords(20000);
    bool barBeforePages = false, pictured = false;
    QList<int> values;
    QTimer look; // stands for the window system's requests, due as soon as events run
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        TfrmMessage* wait = EntranceSession().frmMessage;
        if (!wait || !wait->isVisible() || !wait->PBar1->isVisible())
            return;
        if (!rptPreview || !rptPreview->PreviewControl()) { // the pages have not begun
            barBeforePages = true;
            return;
        }
        if (rptPreview->isVisible())
            return;
        const int value = wait->PBar1->value();
        if (!pictured && value > 0 && value < wait->PBar1->maximum()) // part-way through a page
            pictured = wait->grab().save(TestOutputFolder() + "/TfrmMessage_pages.png");
        values << value;
    });
    look.start();
    const TOnModal<TrptPreview> close([](TrptPreview* preview) {
        EXPECT_GE(preview->PreviewControl()->PageCount(), 300);
        preview->close();
    });
    PrintUnitRecords();
    EXPECT_FALSE(barBeforePages) << "no caller had started progress";
    const QSet<int> distinct(values.begin(), values.end());
    EXPECT_GE(distinct.size(), 3) << "seen: " << ::testing::PrintToString(values);
}

// Esc focuses 閉じる on every screen with a list, also after a click in the list: the list
// does not keep the key.
TEST_F(OperatorScreens, EscInAListFocusesTheCloseButton) {
    Run("INSERT INTO M_認証機グループ (認証機グループコード,認証機ID,認証機グループ名) "
        "VALUES (1,1,'会議室')");
    CreateTempLogTable(TodaysLog);
    const struct {
        const char* name;
        std::function<void()> open; // as the operator opens it
        std::function<TListScreen()> screen;
    } screens[] = {
        {"TfrmCategorySetup", [&] { Main.BitBtn9->click(); },
         ListScreen(EntranceSession().frmCategorySetup, &TfrmCategorySetup::CategoryGrid,
                    &TfrmCategorySetup::btnClose)},
        {"TfrmUserEntry", [&] { Main.BitBtn11->click(); },
         ListScreen(EntranceSession().frmUserEntry, &TfrmUserEntry::UserGrid,
                    &TfrmUserEntry::btnCLOSE)},
        {"TfrmEntranceNowView_persons", [&] { Main.BitBtn2->click(); },
         ListScreen(EntranceSession().frmEntranceNowView, &TfrmEntranceNowView::UserGrid,
                    &TfrmEntranceNowView::btnClose)},
        {"TfrmEntranceNowView_units",
         [&] {
             Main.BitBtn2->click();
             EntranceSession().frmEntranceNowView->btnEntView->click();
         },
         ListScreen(EntranceSession().frmEntranceNowView, &TfrmEntranceNowView::EntGrid1,
                    &TfrmEntranceNowView::btnClose)},
        {"TfrmEntranceGroupNowView",
         [&] {
             Main.BitBtn19->click();
             EntranceSession().frmEntranceGroupNowViewList->Tiles().first()->btnNowIN->click();
         },
         ListScreen(EntranceSession().frmEntranceGroupNowView, &TfrmEntranceGroupNowView::LogGrid,
                    &TfrmEntranceGroupNowView::btnClose)},
    };
    for (const auto& c : screens) {
        SCOPED_TRACE(c.name);
        c.open();
        const TListScreen screen = c.screen();
        ASSERT_TRUE(screen.Form);
        Settle();
        ClickRow(screen.List, screen.List->FixedRows());
        ASSERT_TRUE(screen.List->hasFocus());
        QTest::keyClick(screen.List, Qt::Key_Escape);
        EXPECT_TRUE(screen.Close->hasFocus())
            << "focus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        screen.Form->grab().save(TestOutputFolder() + "/Esc_" + c.name + ".png");
        for (QMdiSubWindow* sub : Main.MdiArea->subWindowList())
            sub->widget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The print dialog of a preview counts the pages of its own report, however the preview of the
// report before was closed (閉じる, Esc, its close box, the report's own close): after a
// one-page department list, pages 2 to 4 of the unit record report print alone. In the dialog
// Esc goes to ｷｬﾝｾﾙ and Enter then closes it.
TEST_F(OperatorScreens, PrintDialogCountsThePagesOfItsOwnReport) {
    AddTodaysRecords(170);
    Main.BitBtn9->click();
    TfrmCategorySetup* departments = EntranceSession().frmCategorySetup;
    ASSERT_TRUE(departments);
    const struct {
        const char* way;
        std::function<void(TrptPreview*)> close;
    } ways[] = {
        {"閉じる", [](TrptPreview* p) { QTest::mouseClick(p->btnClose, Qt::LeftButton); }},
        {"Esc", [](TrptPreview* p) { QTest::keyClick(p->Ed_Page, Qt::Key_Escape); }},
        {"close box", [](TrptPreview* p) { p->close(); }},
        {"report's close", [](TrptPreview*) { EntranceSession().Rep_Bumon->PreviewCloseClick(); }},
    };
    TempFolder folder;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        int listPages = 0;
        {
            const TOnModal<TrptPreview> close([&](TrptPreview* preview) {
                listPages = preview->PreviewControl()->PageCount();
                w.close(preview);
            });
            QTest::mouseClick(departments->BitBtn3, Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(listPages, 1);
        EXPECT_EQ(frmPrintSet, nullptr) << "freed with its preview";

        const QString pdf = folder.File(QString("%1.pdf").arg(w.way));
        int pages = 0;
        QString maxPage, endPage;
        bool escToCancel = false, closedByEnter = false;
        const TOnModal<TrptPreview> onPreview([&](TrptPreview* preview) {
            pages = preview->PreviewControl()->PageCount();
            {
                const TOnModal<QFileDialog> file([&](QFileDialog* dialog) {
                    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(pdf);
                    static_cast<QDialog*>(dialog)->accept();
                });
                const TOnModal<TfrmPrintSet> choose([&](TfrmPrintSet* dialog) {
                    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)); // focus moves need it
                    maxPage = dialog->lblMaxPage->text();
                    endPage = dialog->EditEndPage->text();
                    dialog->RadioPage->click();
                    for (auto [edit, page] : {std::pair{dialog->EditStartPage, "2"},
                                              std::pair{dialog->EditEndPage, "4"}}) {
                        edit->setFocus();
                        edit->selectAll();
                        QTest::keyClicks(edit, page);
                        QTest::keyClick(edit, Qt::Key_Return);
                    }
                    dialog->grab().save(TestOutputFolder() + "/TfrmPrintSet_pages_2_to_4.png");
                    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return); // on OK
                });
                QTest::mouseClick(preview->btnPrint, Qt::LeftButton);
            }
            {
                const TOnModal<TfrmPrintSet> cancel([&](TfrmPrintSet* dialog) {
                    QTest::keyClick(dialog->EditStartPage, Qt::Key_Escape);
                    escToCancel = dialog->focusWidget() == dialog->btnCancel;
                    QTest::keyClick(dialog->btnCancel, Qt::Key_Return);
                });
                QTest::mouseClick(preview->btnPrint, Qt::LeftButton);
                closedByEnter = cancel.Acted() && !frmPrintSet->isVisible();
            }
            preview->close();
        });
        PrintUnitRecords();
        EXPECT_GE(pages, 4);
        EXPECT_EQ(maxPage, QString("/%1").arg(pages));
        EXPECT_EQ(endPage, QString::number(pages));
        QStringList printed = PdfText(pdf).split('\f');
        printed.removeLast(); // after the last page's form feed
        QStringList numbers;
        for (const QString& page : printed)
            numbers << Unspaced(page.section("Page:", 1, 1).section('\n', 0, 0));
        EXPECT_EQ(numbers, QStringList({"2", "3", "4"}));
        EXPECT_TRUE(escToCancel);
        EXPECT_TRUE(closedByEnter);
    }
}
