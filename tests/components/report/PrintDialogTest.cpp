/*
 * Tests the print-range dialog and the report preview window through the shared frmPrintSet and
 * rptPreview windows. BoundReport makes the windows when they are absent, binds a sample report of
 * 70 rows on 7 pages to the preview and shows it. Its destructor closes the preview and delivers
 * deferred deletions. TModalAnswerer answers the message boxes and file dialogs that the code
 * under test opens and waits on, so those calls return and their texts can be checked. Each test
 * builds its own BoundReport.
 */
#include "SampleReport.h"
#include "components/report/FormPrintSet.h"
#include "components/report/LRPrvSpl.h"
#include "components/report/PreviewImage.h"
#include "components/report/RepPreview.h"
#include "tests/common/TempFolder.h"
#include "ui/Printer.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the message boxes and file dialogs that come up while it lives: message texts are
// kept and confirmed, file dialogs get `FileName`.
class TModalAnswerer {
public:
    // The timer fires from the event loop that a modal window runs, so Answer works while the call
    // that opened the box is still blocked.
    TModalAnswerer() {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start();
    }
    // Message box texts in the order they came; tests clear the list between steps.
    QStringList Messages;
    // Set before the click that opens the file dialog; for the print tests it is the PDF file
    // written.
    QString FileName;

private:
    void Answer() {
        // Only the active modal widget is looked at; a window that is not modal is left alone.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Messages << box->text();
            // Accepting closes the box, so the code that showed it goes on.
            box->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Typed as a user types it; a selection may still be replaced while the folder loads.
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(FileName);
            // Accepting lets the dialog take the name typed in its edit as the chosen file.
            static_cast<QDialog*>(dialog)->accept();
        }
    }
    QTimer FTimer;
};

// A report form's binding to the shared windows, with a preview of 70 rows on 7 pages.
struct BoundReport {
    BoundReport() {
        // The windows are globals that closing the preview frees and sets to null (see the closing
        // test), so each BoundReport makes them again when needed.
        if (!frmPrintSet)
            frmPrintSet = new TfrmPrintSet;
        if (!rptPreview)
            rptPreview = new TrptPreview;
        // Counts clicks of the close button; the closing test expects exactly one for each way of
        // closing.
        rptPreview->btnClose->OnClick = [this](QObject*) { ++Closed; };
        // Printing goes through PrintClick: the report prints, then the dialog closes.
        frmPrintSet->btnPrint->OnClick = [this](QObject*) { PrintClick(); };
        rptPreview->setWindowTitle("サンプル");
        // The report and its preview control are handed to the window before Preview lays the
        // report out into Image1.
        rptPreview->SetReport(report.LightRep1, &preview);
        report.Preview(preview, rptPreview->Image1);
        rptPreview->show();
    }
    ~BoundReport() {
        if (rptPreview)
            rptPreview->close();
        // Delivers the deletions that closing scheduled, so the next test starts from the state
        // the close left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void PrintClick() {
        report.Print();
        frmPrintSet->close();
    }
    TLightRep* Page() { return report.LightRep1; }
    // 70 rows at ten a page give 7 pages; row 21 is on page 3 and row 31 is on page 4.
    TSampleReport report{70};
    TLRPreviewControl preview;
    int Closed = 0;
};

} // namespace

TEST(PrintDialog, RangeButtons) {
    BoundReport bound;
    bound.preview.MoveTo(3);
    frmPrintSet->show();
    EXPECT_EQ(frmPrintSet->pnlNowPage->text(), "3 ページ");
    EXPECT_EQ(frmPrintSet->EditEndPage->text(), "7");
    EXPECT_EQ(frmPrintSet->lblMaxPage->text(), "/7");
    EXPECT_TRUE(frmPrintSet->RadioAll->isChecked());
    EXPECT_EQ(bound.Page()->FirstPage, 1);
    EXPECT_EQ(bound.Page()->LastPage, 7);
    EXPECT_FALSE(frmPrintSet->EditStartPage->isEnabled());

    // The current-page choice narrows the range to page 3 alone.
    frmPrintSet->RadioNow->click();
    EXPECT_EQ(bound.Page()->FirstPage, 3);
    EXPECT_EQ(bound.Page()->LastPage, 3);

    TModalAnswerer answerer;
    // Out-of-range numbers: choosing a page range clamps them to 1..7 without a message.
    frmPrintSet->EditStartPage->setText("0");
    frmPrintSet->EditEndPage->setText("99");
    frmPrintSet->RadioPage->click();
    EXPECT_TRUE(frmPrintSet->EditStartPage->isEnabled());
    EXPECT_EQ(bound.Page()->FirstPage, 1);
    EXPECT_EQ(bound.Page()->LastPage, 7);
    EXPECT_TRUE(answerer.Messages.isEmpty());

    frmPrintSet->EditStartPage->setText("5");
    frmPrintSet->EditEndPage->setText("2");
    // A reversed range 5..2 gives one message, yet the page keeps 5 and 2 as typed.
    frmPrintSet->RadioClick();
    EXPECT_EQ(answerer.Messages, QStringList{"印刷範囲が正しくありません。"});
    EXPECT_EQ(bound.Page()->FirstPage, 5);
    EXPECT_EQ(bound.Page()->LastPage, 2);
    answerer.Messages.clear();
    TempFolder folder;
    answerer.FileName = folder.File("range.pdf");
    // The report refuses the reversed range when printing: a second message, and LastPage becomes
    // 5.
    frmPrintSet->btnPrint->click();
    EXPECT_EQ(answerer.Messages, QStringList{"印刷ページ範囲が正しくありません．"})
        << "the page refuses the range, and the user is told";
    EXPECT_EQ(bound.Page()->LastPage, 5);

    // An empty end page adds one more message and leaves the range as it was.
    frmPrintSet->EditEndPage->setText("");
    frmPrintSet->RadioClick();
    EXPECT_EQ(answerer.Messages.size(), 2);
    EXPECT_EQ(bound.Page()->FirstPage, 5) << "a range without numbers changes nothing";

    // Showing the dialog again starts from all pages.
    frmPrintSet->hide();
    frmPrintSet->show();
    EXPECT_EQ(bound.Page()->FirstPage, 1);
    EXPECT_EQ(bound.Page()->LastPage, 7);
}

TEST(PrintDialog, LeavingTheRangeEdits) {
    BoundReport bound;
    frmPrintSet->show();
    frmPrintSet->RadioPage->click();
    TModalAnswerer answerer;
    const struct {
        QLineEdit* edit;
        QString typed, other;
        int first, last;
        QString message, shown;
        int firstAfter, lastAfter;
    } table[] = {
        {frmPrintSet->EditStartPage, "-3", "7", 1, 7, "", "1", 1, 7},
        {frmPrintSet->EditStartPage, "9", "6", 1, 6, "終了ページを超えています。", "6", 6, 6},
        {frmPrintSet->EditStartPage, "", "7", 2, 7, "ページ数を指定してください。", "2", 2, 7},
        {frmPrintSet->EditEndPage, "12", "1", 1, 5, "", "7", 1, 7},
        {frmPrintSet->EditEndPage, "2", "3", 3, 7, "開始ページより小さい値になっています。", "3", 3,
         3},
        {frmPrintSet->EditEndPage, "", "3", 3, 5, "ページ数を指定してください。", "5", 3, 5},
    };
    // Each row sets the page's range and the other edit, types into one edit and runs that edit's
    // exit handler. Example: a start of 9 against an end of 6 is past the end, so there is a
    // message, the edit shows 6 and the range becomes 6..6.
    for (const auto& row : table) {
        answerer.Messages.clear();
        bound.Page()->FirstPage = row.first;
        bound.Page()->LastPage = row.last;
        QLineEdit* other = row.edit == frmPrintSet->EditStartPage ? frmPrintSet->EditEndPage
                                                                  : frmPrintSet->EditStartPage;
        other->setText(row.other);
        row.edit->setText(row.typed);
        if (row.edit == frmPrintSet->EditStartPage)
            frmPrintSet->EditStartPageExit();
        else
            frmPrintSet->EditEndPageExit();
        EXPECT_EQ(answerer.Messages.value(0), row.message) << row.typed.toStdString();
        EXPECT_EQ(row.edit->text(), row.shown) << row.typed.toStdString();
        EXPECT_EQ(bound.Page()->FirstPage, row.firstAfter) << row.typed.toStdString();
        EXPECT_EQ(bound.Page()->LastPage, row.lastAfter) << row.typed.toStdString();
    }
    frmPrintSet->EditStartPage->setText("");
    // Keys go through the edit's input filter: "a1-b2" leaves "12".
    QTest::keyClicks(frmPrintSet->EditStartPage, "a1-b2");
    EXPECT_EQ(frmPrintSet->EditStartPage->text(), "12") << "only digits arrive";
    QTest::keyClick(frmPrintSet->EditStartPage, Qt::Key_Escape);
    EXPECT_TRUE(frmPrintSet->isVisible()) << "Esc only moves to the cancel button";
    EXPECT_EQ(frmPrintSet->focusWidget(), frmPrintSet->btnCancel);
    QTest::keyClick(frmPrintSet->btnCancel, Qt::Key_Return);
    EXPECT_FALSE(frmPrintSet->isVisible()) << "Enter on the cancel button closes the dialog";
}

TEST(PrintDialog, PrintsTheChosenPagesToTheChosenPrinter) {
    TempFolder folder;
    BoundReport bound;
    bound.preview.MoveTo(3);
    rptPreview->Refresh();
    frmPrintSet->show();
    // The combo lists every printer with the PDF printer chosen, so printing writes the file the
    // answerer names.
    ASSERT_EQ(frmPrintSet->ComboPrinter->count(), Printer()->Printers().size());
    EXPECT_EQ(frmPrintSet->ComboPrinter->currentText(), TPrinter::PdfPrinterName);
    frmPrintSet->RadioNow->click();
    TModalAnswerer answerer;
    answerer.FileName = folder.File("三頁目.pdf");
    frmPrintSet->btnPrint->click();
    EXPECT_EQ(Printer()->OutputFileName(), answerer.FileName);
    // The page printed holds row 21 and not row 31; pdfinfo below confirms a single page.
    const QString text = RunTool("pdftotext", {answerer.FileName, "-"});
    EXPECT_TRUE(text.contains("利用者21 山田太郎"));
    EXPECT_FALSE(text.contains("利用者31 山田太郎"));
    // Laying out calls the header once per page: 7 calls, although only page 3 prints.
    EXPECT_EQ(bound.report.HeaderCount, 7) << "every page is laid out, one is printed";
    EXPECT_TRUE(
        RunTool("pdfinfo", {answerer.FileName}).contains(QRegularExpression("Pages:\\s+1\\n")));
}

TEST(PreviewWindow, PageButtonsAndPageEdit) {
    BoundReport bound;
    EXPECT_EQ(rptPreview->Ed_Page->text(), "1");
    EXPECT_EQ(rptPreview->pnlMaxPage->text(), "/7");
    EXPECT_EQ(rptPreview->PanelPage->text(), "1ﾍﾟｰｼﾞ");
    EXPECT_FALSE(rptPreview->btnPrior->isEnabled());
    rptPreview->btnNext->setFocus();
    QTest::keyClick(rptPreview->btnNext, Qt::Key_Return);
    EXPECT_EQ(bound.preview.CurrentPage(), 2) << "Enter on a focused button clicks it";
    EXPECT_TRUE(rptPreview->btnPrior->isEnabled());

    rptPreview->Ed_Page->clear();
    // Only digits arrive; 9999 is past the last page, so Enter moves to page 7.
    QTest::keyClicks(rptPreview->Ed_Page, "9x9y99");
    EXPECT_EQ(rptPreview->Ed_Page->text(), "9999");
    QTest::keyClick(rptPreview->Ed_Page, Qt::Key_Return);
    EXPECT_EQ(bound.preview.CurrentPage(), 7);
    EXPECT_EQ(rptPreview->Ed_Page->text(), "7");
    EXPECT_FALSE(rptPreview->btnNext->isEnabled());

    // 0 moves to page 1; a text that is no number puts 1 back in the edit.
    rptPreview->Ed_Page->setText("0");
    rptPreview->btnMovePageClick();
    EXPECT_EQ(bound.preview.CurrentPage(), 1);
    rptPreview->Ed_Page->setText("x");
    rptPreview->btnMovePageClick();
    EXPECT_EQ(rptPreview->Ed_Page->text(), "1");
    rptPreview->Ed_Page->setText("4");
    rptPreview->btnMovePageClick();
    EXPECT_EQ(rptPreview->PanelPage->text(), "4ﾍﾟｰｼﾞ");

    rptPreview->showNormal();
    rptPreview->resize(500, 400);
    EXPECT_EQ(rptPreview->Image1->x(), 20);
    rptPreview->resize(1200, 800);
    // A window wider than the page centers it: (1200 - 794) / 2 = 203. The narrower window keeps a
    // 20-pixel margin.
    EXPECT_EQ(rptPreview->Image1->x(), (1200 - 794) / 2);
    EXPECT_EQ(rptPreview->Image1->size(), QSize(794, 1123));
    rptPreview->grab().save(TestOutputFolder() + "/report-preview-window.png");
}

// Every way the preview closes runs the report's close method once and frees the preview and the
// print dialog with it.
TEST(PreviewWindow, ClosingRunsTheReportsCloseMethodAndFreesBoth) {
    // Each entry is one way of closing, run against a fresh BoundReport.
    const struct {
        const char* way;
        std::function<void()> close;
    } ways[] = {
        {"close box", [] { rptPreview->close(); }},
        {"閉じる", [] { QTest::mouseClick(rptPreview->btnClose, Qt::LeftButton); }},
        {"Esc", [] { QTest::keyClick(rptPreview->Ed_Page, Qt::Key_Escape); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        BoundReport bound;
        // The QPointer shows the window itself was deleted, while the globals are checked to be
        // reset to null.
        QPointer<TrptPreview> window = rptPreview;
        w.close();
        // deleteLater takes effect only once deferred deletions are delivered, so they are
        // delivered before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bound.Closed, 1);
        EXPECT_EQ(frmPrintSet, nullptr);
        EXPECT_EQ(rptPreview, nullptr);
        EXPECT_TRUE(window.isNull());
    }
}
