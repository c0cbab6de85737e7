/*
 * Lists the monthly log tables a TEntrance finds, shows the period they cover, and deletes the
 * tables of months older than the kept count chosen in the spin box. The twelve month panels only
 * change colour on a click. A deletion decides each month once, asks before removing a future
 * month, and reports tables it could not delete because they were in use. Afterwards it clears
 * left-over lock files, then rebuilds the TEntrance and the list so the screen shows what remains.
 */
#include "Form_LogDelete.h"

#include "LogMonths.h"
#include "LogTableFiles.h"
#include "base/DateTime.h"
#include "entrance/data/Unit_Entrance.h"
#include "storage/DataFileLock.h"
#include "ui/Color.h"
#include "ui/DisabledScope.h"
#include "ui/ShowMessage.h"
#include "ui/StatusLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

namespace entrance {

namespace {

// Shown in place of the period when LogPeriodText returns an empty text.
const char* const NoDataText = "削除できるデータは存在しません。";

} // namespace

TfrmLogDelete::TfrmLogDelete(QWidget* owner) : TForm(owner) {
    setWindowTitle("過去記録の削除");
    CreateControls();
    // RefreshLogList reads LogTables, so the tables must be listed before it runs.
    FEntrance = std::make_unique<TEntrance>();
    FEntrance->ListLogTables();
    RefreshLogList();
}

TfrmLogDelete::~TfrmLogDelete() = default;

void TfrmLogDelete::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("現在参照できる記録の期間です。", this));
    pnlActiveDte = new QLabel(this);
    pnlActiveDte->setFrameShape(QFrame::Panel);
    layout->addWidget(pnlActiveDte);
    layout->addLayout(CreateMonthPanels());
    auto* months = new QHBoxLayout;
    // The range makes 0 (which would take the current month) impossible.
    UpDownMonth = new QSpinBox(this);
    UpDownMonth->setRange(MinKeptLogMonths, MaxKeptLogMonths);
    UpDownMonth->setValue(DefaultKeptLogMonths);
    months->addWidget(UpDownMonth);
    months->addWidget(new QLabel("ヶ月分のデータを保持して残りを削除する。", this));
    months->addStretch();
    layout->addLayout(months);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton("実　行", this);
    btnCANCEL = new QPushButton("キャンセル", this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCANCEL);
    layout->addLayout(buttons);
    StatusBar1 = NewStatusLine(this, "　現在参照可能な記録を削除することが出来ます。");
    layout->addWidget(StatusBar1);
    EscapeButton = btnCANCEL;
    connect(btnOK, &QPushButton::clicked, this, &TfrmLogDelete::btnOKClick);
    connect(btnCANCEL, &QPushButton::clicked, this, &QWidget::close);
}

QLayout* TfrmLogDelete::CreateMonthPanels() {
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    for (int tag = 1; tag <= 12; ++tag) {
        auto* panel = new QLabel(this);
        panel->setObjectName("pnl" + QString::number(tag));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAutoFillBackground(true);
        panel->setMinimumSize(24, 20);
        // Labels have no click signal, so the form filters their events and turns a press into the
        // panel's Tag.
        panel->installEventFilter(this);
        strip->addWidget(panel);
        pnlMonths << panel;
    }
    return strip;
}

bool TfrmLogDelete::eventFilter(QObject* watched, QEvent* event) {
    // Any watched object that is not a month panel gives -1 and passes through; a press on the
    // third panel gives index 2 and pnl1Click(3).
    const int index = pnlMonths.indexOf(qobject_cast<QLabel*>(watched));
    if (index >= 0 && event->type() == QEvent::MouseButtonPress)
        pnl1Click(index + 1);
    // The press is not consumed, so the base filter still handles it.
    return TForm::eventFilter(watched, event);
}

void TfrmLogDelete::pnl1Click(int tag) {
    for (int i = 0; i < pnlMonths.size(); ++i) {
        QPalette palette = pnlMonths[i]->palette();
        // With tag 10, i = 9, 10 and 11 satisfy i + 1 >= 10, so panels 10 to 12 turn red and the
        // rest take the button face colour.
        palette.setColor(QPalette::Window, ToQColor(i + 1 >= tag ? clRed : clBtnFace));
        pnlMonths[i]->setPalette(palette);
    }
}

void TfrmLogDelete::FormShow() {
    CenterInMainArea();
}

void TfrmLogDelete::RefreshLogList() {
    lstLog.clear();
    for (const QString& table : FEntrance->LogTables)
        if (LogTableMonth(table))
            lstLog << table.right(7);
    lstLog.sort();
    for (QLabel* panel : pnlMonths)
        panel->clear();
    const QString period = LogPeriodText(FEntrance->LogTables);
    pnlActiveDte->setText(period.isEmpty() ? NoDataText : period);
}

void TfrmLogDelete::btnOKClick() {
    if (MessageBox("削除したデータを復帰することは出来ません。よろしいですか？", MB_OKCANCEL) !=
        IDOK)
        return;
    {
        // The form is disabled during the deletion so no button starts another one; it is enabled
        // again before the final message.
        TDisabledScope busy(this, true);
        DeleteOldTables();
    }
    MessageBox("終了しました。");
}

void TfrmLogDelete::DeleteOldTables() {
    int year, month, day;
    DecodeDate(Date(), year, month, day);
    // The current month as year*100+month, the form LogMonthFate takes alongside each table's
    // month and the kept count.
    const int current = year * 100 + month;
    const int kept = UpDownMonth->value();
    // A month whose table is written in several cases is decided once, for all of them.
    QSet<int> decided;
    for (const QString& table : FEntrance->LogTables) {
        const int month = LogTableMonth(table);
        // Month 0 means the table is not a monthly log table.
        if (!month || decided.contains(month))
            continue;
        decided << month;
        const TLogMonthFate fate = LogMonthFate(month, current, kept);
        // The question is asked only for AskFuture, and at most once per month because of decided;
        // only Delete or a confirmed AskFuture leads to deletion.
        const bool marked =
            fate == TLogMonthFate::Delete ||
            (fate == TLogMonthFate::AskFuture &&
             MessageBox("未来のデータが存在します。削除しますか？", MB_OKCANCEL) == IDOK);
        QString busy;
        // A failed delete names the busy file in busy; the loop goes on with the remaining months.
        if (marked && !TLogTableFiles::Delete(FEntrance->Path(), table, busy))
            MessageBox(busy + " は使用中のため削除できませんでした。");
    }
    // Also those of a deletion stopped before it let go of its holds.
    DataFileLock::RemoveLeftLockFiles(FEntrance->Path());
    // A fresh TEntrance re-lists the tables, so the list and period show only the tables that are
    // left.
    FEntrance = std::make_unique<TEntrance>();
    FEntrance->ListLogTables();
    RefreshLogList();
}

void TfrmLogDelete::FormClose(TCloseAction& action) {
    // The TEntrance is released on close, and caFree deletes the form.
    FEntrance.reset();
    action = caFree;
}

} // namespace entrance
