/*
 * Reads a person's image from one unit. RequestImageForUser lists the units in operation, checks
 * that the communication program can be reached, disables the person screen and shows the dialog.
 * OK builds the code-and-unit line and sends it either over TCP in network mode or as a local
 * request. Both paths start a one-second timer, and the answers land in FWait, whose ReadResult
 * the timer polls. When the timer ends it reports and closes, and FormClose releases the person
 * screen and hands it the code to reload.
 */
#include "Form_UserEntranceGazo.h"

#include "Form_UserEntry.h"
#include "ImageReadWait.h"
#include "base/Text.h"
#include "dbengine/Query.h"
#include "entrance/common/EntranceSession.h"
#include "entrance/common/Unit_Common.h"
#include "entrance/data/Unit_CommonRequests.h"
#include "entrance/data/UserRules.h"
#include "protocol/CommRequests.h"
#include "ui/ClientSocket.h"
#include "ui/CopyData.h"
#include "ui/DisabledScope.h"
#include "ui/ShowMessage.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace entrance {

namespace {

// Also the progress bar's maximum, one step per tick.
constexpr int WaitTicks = 30;
const QString CommNotFound = "認証機コミュニケーションが見つかりませんでした。";

} // namespace

TfrmUserEntranceGazo::TfrmUserEntranceGazo(TfrmUserEntry* owner)
    : TForm(owner), FUserEntry(owner), FWait(std::make_unique<TImageReadWait>()) {
    setWindowTitle("認証機画像読み込み");
    CreateControls();
    // The dialog starts with the waiting panel hidden, no units listed and the timer still;
    // StartWaiting shows the panel and starts the timer.
    pnlMessage->hide();
    cmbEntrance->clear();
    Timer1->stop();
}

TfrmUserEntranceGazo::~TfrmUserEntranceGazo() = default;

void TfrmUserEntranceGazo::CreateControls() {
    auto* layout = new QGridLayout(this);
    pnlCode = new QLabel(this);
    pnlName = new QLabel(this);
    Label1 = new QLabel("取り込み認証機名", this);
    cmbEntrance = new QComboBox(this);
    Panel31 = new QLabel("画像を登録してある認証機を指定してください。", this);
    btnOK = new QPushButton("読み込み", this);
    btnCancel = new QPushButton("キャンセル", this);
    pnlMessage = new QWidget(this);
    auto* message = new QVBoxLayout(pnlMessage);
    Label2 = new QLabel("読み込み中です　しばらくお待ちください・・・。", pnlMessage);
    PBar1 = new QProgressBar(pnlMessage);
    PBar1->setTextVisible(false);
    message->addWidget(Label2);
    message->addWidget(PBar1);
    Timer1 = new QTimer(this);
    Client1 = new TClientSocket(this);
    StatusBar1 = new QLabel("　認証機に登録してある画像を読み込みます。", this);
    StatusBar1->setFrameShape(QFrame::Panel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    EscapeButton = btnCancel;
    layout->addWidget(pnlCode, 0, 0);
    layout->addWidget(pnlName, 0, 1);
    layout->addWidget(Panel31, 1, 0, 1, 2);
    layout->addWidget(Label1, 2, 0);
    layout->addWidget(cmbEntrance, 2, 1);
    layout->addWidget(pnlMessage, 3, 0, 1, 2);
    layout->addWidget(btnOK, 4, 0);
    layout->addWidget(btnCancel, 4, 1);
    layout->addWidget(StatusBar1, 5, 0, 1, 2);
    resize(420, 240);
    connect(btnOK, &QPushButton::clicked, this, &TfrmUserEntranceGazo::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUserEntranceGazo::close);
    connect(Timer1, &QTimer::timeout, this, &TfrmUserEntranceGazo::Timer1Timer);
}

void TfrmUserEntranceGazo::RequestImageForUser(const QString& Code, const QString& Name) {
    FWait->PersonCode = Code;
    TQuery sqlEntrance;
    sqlEntrance.SetDatabaseName("ParaOzka");
    sqlEntrance.SQL().Assign(QStringList{"SELECT 認証機ID,認証機名", "FROM entranceState",
                                         "WHERE (作動状況 = True)", "ORDER BY 認証機ID"});
    // Each item is the unit ID right-justified to two places, a colon and the name, e.g. ID 3
    // gives " 3:" before the name; btnOKClick reads the ID back from this text through CodePartOf.
    for (sqlEntrance.Open(); !sqlEntrance.Eof(); sqlEntrance.Next())
        cmbEntrance->addItem(
            QString::number(sqlEntrance.FieldByName("認証機ID")->AsInteger()).rightJustified(2) +
            ":" + sqlEntrance.FieldByName("認証機名")->AsString());
    cmbEntrance->setCurrentIndex(0);
    if (cmbEntrance->count() == 0) {
        ShowMessage("作動中の認証機がありませんでした。");
        close();
        return;
    }
    // Outside network mode the local communication program is looked for by its window caption; in
    // network mode reachability is left to the TCP connect.
    if (!EntranceSession().NetworkMode && !FindWindowByCaption(CommCaption)) {
        ShowMessage(CommNotFound);
        close();
        return;
    }
    pnlCode->setText(Code);
    pnlName->setText(Name);
    // The person screen stays disabled until FormClose resets FUserEntryHeld; FUserEntry is a
    // QPointer, so a screen already gone is skipped.
    if (FUserEntry)
        FUserEntryHeld = std::make_unique<TDisabledScope>(FUserEntry);
    ShowMdiChild();
}

int TfrmUserEntranceGazo::ReadResult() const {
    return FWait->ReadResult;
}

void TfrmUserEntranceGazo::StartWaiting() {
    // Reset before sending so an earlier read's result is not taken for this one.
    FWait->ReadResult = 0;
    ShowWaitingPanel();
    // At 1000 ms per tick the bar spans 30 seconds.
    PBar1->setMaximum(WaitTicks);
    PBar1->setValue(0);
    Timer1->start(1000);
}

// The dialog was sized without the panel: it grows (its frame in the main area with it) until
// the panel shows whole, and moves back inside the main area where it grew out of it.
void TfrmUserEntranceGazo::ShowWaitingPanel() {
    pnlMessage->show();
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* window = frame ? static_cast<QWidget*>(frame) : this;
    // expandedTo keeps each side at least as large as it was, so the window only grows: 420x240
    // with a hint of 420x320 becomes 420x320.
    window->resize(window->size().expandedTo(window->sizeHint()));
    if (!frame || !frame->mdiArea())
        return;
    const QRect area = frame->mdiArea()->viewport()->rect();
    QRect placed = frame->geometry();
    // Right and bottom are pulled in first, then left and top, so a frame larger than the area
    // keeps its top-left corner inside.
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    frame->move(placed.topLeft());
}

void TfrmUserEntranceGazo::btnOKClick() {
    btnOK->setEnabled(false);
    cmbEntrance->setEnabled(false);
    // The wait cursor is restored when the timer ends, on a failed local send, or in FormClose
    // while the timer still runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FWait->UnitID = TrimJ(CodePartOf(cmbEntrance->currentText())).toInt();
    const QString line = CodeUnitLine(FWait->PersonCode, FWait->UnitID);
    if (EntranceSession().NetworkMode) {
        StartWaiting();
        SendOverTcp(line);
        return;
    }
    // The timer starts before the send, so a failed send must stop it and restore the cursor
    // itself.
    StartWaiting();
    if (!SendCommRequest(CD_READ_IMAGE, line + "\r\n")) {
        Timer1->stop();
        QApplication::restoreOverrideCursor();
        ShowMessage(CommNotFound);
        close();
    }
}

// The answer comes back on the same connection.
void TfrmUserEntranceGazo::SendOverTcp(const QString& text) {
    // Closing first drops a connection left from an earlier read, and FAnswer is emptied so old
    // bytes are not joined to this answer.
    Client1->Close();
    Client1->Address = HostToIPStr(EntranceSession().RemotePCName);
    Client1->Port = TcpPort(PORT_GAZOSET);
    FAnswer.clear();
    // The line is sent, in CP932, only once the connection is up.
    Client1->OnConnect = [this, text] { Client1->SendBuf(ToCP932(text)); };
    Client1->OnRead = [this](const QByteArray& bytes) {
        FAnswer += bytes;
        // Each read hands TakeAnswer all the bytes so far, decoded together, not just the new
        // piece.
        FWait->TakeAnswer(FromCP932(FAnswer));
    };
    Client1->OnError = [this](const QString&) {
        // An error counts only when no result came yet, so a drop after the answer does not hide
        // it.
        if (FWait->ReadResult == 0)
            FWait->ReadResult = -2;
    };
    Client1->Open();
}

void TfrmUserEntranceGazo::Timer1Timer() {
    // A tick short of the maximum advances the bar; any nonzero result jumps it to the maximum, so
    // the outcome is reported on the following tick, e.g. an answer during tick 5 is told at tick
    // 6.
    if (PBar1->value() < PBar1->maximum()) {
        PBar1->setValue(PBar1->value() + 1);
        // Setting ImageReadOk lets AfterImageRead mark the person's image as stored.
        if (ReadResult() == 1 && FUserEntry)
            FUserEntry->ImageReadOk = true;
        if (ReadResult() != 0)
            PBar1->setValue(PBar1->maximum());
        return;
    }
    Timer1->stop();
    QApplication::restoreOverrideCursor();
    const int result = ReadResult();
    // A result still 0 after the last tick means no answer came.
    const char* outcome = result == 1    ? "画像を読み込みました。"
                          : result == -1 ? "利用者は登録されていませんでした。"
                          : result == -2
                              ? "接続できませんでした。"
                              : "認証機コミュニケーションから応答が帰ってきませんでした。";
    ShowMessage(outcome);
    close();
}

void TfrmUserEntranceGazo::FormClose(TCloseAction& action) {
    action = caFree;
    // The cursor is overridden only while the timer runs, so it is restored only then, checked
    // before the stop.
    if (Timer1->isActive())
        QApplication::restoreOverrideCursor();
    Timer1->stop();
    Client1->Close();
    // The person screen is enabled again before AfterImageRead reloads it.
    FUserEntryHeld.reset();
    if (FUserEntry)
        FUserEntry->AfterImageRead(FWait->PersonCode);
}

} // namespace entrance
