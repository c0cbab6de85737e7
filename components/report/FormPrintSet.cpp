/*
 * Print dialog for the report preview: it picks a printer and a page range and writes the range
 * into the preview's report as FirstPage and LastPage. Report and page numbers are read through
 * the global rptPreview, so without a preview every count is 0 and range writes are dropped. The
 * radio buttons choose all pages, the current page or a typed range. The page edits take only
 * digits, and leaving one checks and clamps it. OK first sets the printer, asking for a file when
 * it prints PDF, and only then runs the report's print handler.
 */
#include "FormPrintSet.h"

#include "base/Convert.h"
#include "components/report/LRPrvSpl.h"
#include "components/report/RepPreview.h"
#include "ui/FileDialog.h"
#include "ui/Form.h"
#include "ui/Printer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The one print dialog; its destructor clears this only when it points to that dialog.
TfrmPrintSet* frmPrintSet = nullptr;

// True when the text parses as a number, which goes into value; the preview's page box uses it
// too.
bool PageNumberOf(const QString& text, int& value) {
    return TryStrToInt(text, value);
}

namespace {

TLightRep* BoundPage() {
    return rptPreview ? rptPreview->LightRep() : nullptr;
}

int BoundPageCount() {
    return rptPreview && rptPreview->PreviewControl() ? rptPreview->PreviewControl()->PageCount()
                                                      : 0;
}

int BoundCurrentPage() {
    return rptPreview && rptPreview->PreviewControl() ? rptPreview->PreviewControl()->CurrentPage()
                                                      : 0;
}

// Does nothing when no preview report is bound.
void SetRange(int first, int last) {
    if (TLightRep* page = BoundPage()) {
        page->FirstPage = first;
        page->LastPage = last;
    }
}

} // namespace

TfrmPrintSet::TfrmPrintSet(QWidget* parent) : QDialog(parent) {
    setWindowTitle("印刷");
    CreateControls();
    PreviewEscape(this, [this] { return btnCancel; });
    ComboPrinter->addItems(Printer()->Printers());
    Printer()->SetPrinterIndex(-1);
    ComboPrinter->setCurrentIndex(Printer()->PrinterIndex());
    // Lets only the first show fill the range edits; later shows keep what was typed.
    FFirstActivation = true;
}

TfrmPrintSet::~TfrmPrintSet() {
    if (frmPrintSet == this)
        frmPrintSet = nullptr;
}

void TfrmPrintSet::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox("ﾌﾟﾘﾝﾀ", this);
    auto* printerRow = new QHBoxLayout(GroupBox1);
    Label1 = new QLabel("ﾌﾟﾘﾝﾀ名", GroupBox1);
    ComboPrinter = new QComboBox(GroupBox1);
    ComboPrinter->setMinimumWidth(240);
    printerRow->addWidget(Label1);
    printerRow->addWidget(ComboPrinter, 1);
    layout->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox("印刷範囲", this);
    auto* range = new QGridLayout(GroupBox2);
    RadioAll = new QRadioButton("すべて(&A)", GroupBox2);
    RadioNow = new QRadioButton("現在のﾍﾟｰｼﾞ(&E)", GroupBox2);
    pnlNowPage = new QLabel(GroupBox2);
    pnlNowPage->setFrameShape(QFrame::Panel);
    pnlNowPage->setAutoFillBackground(true);
    RadioPage = new QRadioButton("ﾍﾟｰｼﾞ指定(&G)", GroupBox2);
    EditStartPage = new QLineEdit(GroupBox2);
    Label2 = new QLabel("から", GroupBox2);
    EditEndPage = new QLineEdit(GroupBox2);
    Label3 = new QLabel("まで", GroupBox2);
    lblMaxPage = new QLabel(GroupBox2);
    // With the input method off, keys come straight to eventFilter, which also checks each edit on
    // focus loss.
    for (QLineEdit* edit : {EditStartPage, EditEndPage}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setMaximumWidth(60);
        edit->installEventFilter(this);
    }
    range->addWidget(RadioAll, 0, 0);
    range->addWidget(RadioNow, 1, 0);
    range->addWidget(pnlNowPage, 1, 1, 1, 2);
    range->addWidget(RadioPage, 2, 0);
    range->addWidget(EditStartPage, 2, 1);
    range->addWidget(Label2, 2, 2);
    range->addWidget(EditEndPage, 2, 3);
    range->addWidget(Label3, 2, 4);
    range->addWidget(lblMaxPage, 2, 5);
    layout->addWidget(GroupBox2);
    for (QRadioButton* radio : {RadioAll, RadioNow, RadioPage})
        connect(radio, &QRadioButton::clicked, this, &TfrmPrintSet::RadioClick);

    auto* buttons = new QHBoxLayout;
    btnPrint = new TLRButton("OK", this);
    btnCancel = new TLRButton("ｷｬﾝｾﾙ", this);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The report's print method runs only once the printer it chose is the one that prints.
    disconnect(btnPrint, &QPushButton::clicked, btnPrint, &TLRButton::Click);
    // Without the disconnect above, Click would run on every press even before the printer is set
    // or when the PDF file dialog is left without a name.
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        if (SelectPrinter())
            btnPrint->Click();
    });
    btnCancel->OnClick = [this](QObject*) { close(); };
}

bool TfrmPrintSet::SelectPrinter() {
    // max keeps index 0 when the combo has no selection (-1).
    Printer()->SetPrinterIndex(std::max(0, ComboPrinter->currentIndex()));
    if (!Printer()->IsPdf())
        return true;
    const QString title = BoundPage() ? BoundPage()->Title : QString();
    const QString file =
        GetSaveFileName(this, windowTitle(), Printer()->SuggestedPdfFile(title), "PDF (*.pdf)");
    // An empty name stops the print; the report's handler is not run.
    if (file.isEmpty())
        return false;
    Printer()->SetOutputFileName(file);
    return true;
}

void TfrmPrintSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmPrintSet::FormActivate() {
    pnlNowPage->setText(QString("%1 ページ").arg(BoundCurrentPage()));
    if (FFirstActivation) {
        EditStartPage->setText("1");
        EditEndPage->setText(QString::number(BoundPageCount()));
        lblMaxPage->setText(QString("/%1").arg(BoundPageCount()));
        FFirstActivation = false;
    }
    // Every show resets to all pages, and RadioClick then writes 1 through the page count into the
    // report.
    RadioAll->setChecked(true);
    RadioClick();
}

void TfrmPrintSet::SetEditsEnabled(bool enabled) {
    for (QLineEdit* edit : {EditStartPage, EditEndPage}) {
        edit->setEnabled(enabled);
        edit->setBackgroundRole(enabled ? QPalette::Base : QPalette::Button);
    }
    // The current-page panel follows RadioNow alone, whatever the edits are set to.
    pnlNowPage->setEnabled(RadioNow->isChecked());
    pnlNowPage->setBackgroundRole(RadioNow->isChecked() ? QPalette::Base : QPalette::Button);
}

void TfrmPrintSet::RadioClick() {
    if (RadioAll->isChecked()) {
        SetRange(1, BoundPageCount());
        SetEditsEnabled(false);
    } else if (RadioNow->isChecked()) {
        SetRange(BoundCurrentPage(), BoundCurrentPage());
        SetEditsEnabled(false);
    } else if (RadioPage->isChecked()) {
        SetEditsEnabled(true);
        int start = 0, end = 0;
        if (!PageNumberOf(EditStartPage->text(), start) ||
            !PageNumberOf(EditEndPage->text(), end)) {
            LRMessage(this, "印刷範囲が正しくありません。");
            EditStartPage->setFocus();
            return;
        }
        // Clamped to the report: with 12 pages, edits 0 and 50 give 1 to 12, while 9 and 3 stay 9
        // to 3.
        start = std::max(start, 1);
        end = std::min(end, BoundPageCount());
        // A reversed range is still stored; only the message and the focus follow.
        SetRange(start, end);
        if (start > end) {
            LRMessage(this, "印刷範囲が正しくありません。");
            EditStartPage->setFocus();
        }
    }
}

void TfrmPrintSet::EditStartPageExit() {
    TLightRep* page = BoundPage();
    if (!page)
        return;
    int start = 0;
    if (!PageNumberOf(EditStartPage->text(), start)) {
        LRMessage(this, "ページ数を指定してください。");
        EditStartPage->setText(QString::number(page->FirstPage));
        EditStartPage->setFocus();
        return;
    }
    // Below 1 becomes 1 without a message; above the report's LastPage (say 8 with LastPage 5) it
    // warns, and start takes the end edit's number, whose text is copied back.
    if (start < 1) {
        start = 1;
        EditStartPage->setText("1");
    } else if (start > page->LastPage) {
        LRMessage(this, "終了ページを超えています。");
        PageNumberOf(EditEndPage->text(), start);
        EditStartPage->setText(EditEndPage->text());
        EditStartPage->setFocus();
    }
    page->FirstPage = start;
}

void TfrmPrintSet::EditEndPageExit() {
    TLightRep* page = BoundPage();
    if (!page)
        return;
    int end = 0;
    if (!PageNumberOf(EditEndPage->text(), end)) {
        LRMessage(this, "ページ数を指定してください。");
        EditEndPage->setText(QString::number(page->LastPage));
        EditEndPage->setFocus();
        return;
    }
    // Too high is clamped without a message (20 with 12 pages becomes 12); below FirstPage it
    // warns and is raised to FirstPage.
    if (end > BoundPageCount()) {
        end = BoundPageCount();
        EditEndPage->setText(QString::number(end));
    } else if (end < page->FirstPage) {
        LRMessage(this, "開始ページより小さい値になっています。");
        end = page->FirstPage;
        EditEndPage->setText(QString::number(end));
        EditEndPage->setFocus();
    }
    page->LastPage = end;
}

// Enter on a focused button clicks it, as on every screen; the buttons are no dialog defaults.
void TfrmPrintSet::keyPressEvent(QKeyEvent* event) {
    if (EnterClicksFocusedButton(this, event))
        return;
    QDialog::keyPressEvent(event);
}

// Page edits take digits and backspace only; Enter moves on; leaving one checks it.
bool TfrmPrintSet::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter moves focus from start to end to OK and is swallowed, which in turn runs the
        // focus-out check.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (edit == EditStartPage)
                EditEndPage->setFocus();
            else
                btnPrint->setFocus();
            return true;
        }
        // Returning true swallows any key that PageEditKeyPasses refuses.
        return !PageEditKeyPasses(key);
    }
    // FExiting blocks reentry, because the exit handlers open message boxes and set focus, which
    // bring further FocusOut events; disabled edits are not checked.
    if (event->type() == QEvent::FocusOut && !FExiting && edit->isEnabled()) {
        FExiting = true;
        if (edit == EditStartPage)
            EditStartPageExit();
        else
            EditEndPageExit();
        FExiting = false;
    }
    return QDialog::eventFilter(watched, event);
}

bool PageEditKeyPasses(const QKeyEvent* key) {
    const QString text = key->text();
    // Keys without printable text, such as Backspace, arrows or Tab, pass.
    if (text.isEmpty() || !text[0].isPrint())
        return true;
    // Printable text passes only as a single digit.
    return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}
