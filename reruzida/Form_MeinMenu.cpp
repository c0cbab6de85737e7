/*
 * Builds and runs the monitor window: a grid of unit lamps, a red alert label, a colour legend,
 * four function-key buttons and a tray icon whose menu starts the two other programs, shows the
 * version, brings the window forward or ends the program. The constructor builds the controls,
 * then FormCreate hooks the exception log, starts the request server and the driver, and starts a
 * one-second timer that retries waiting records and refreshes the alerts. Messages from the
 * protocol thread arrive through event() and go to the unit jobs or the lamps, and requests from
 * other programs arrive through AppMessage. Closes are turned into hiding or minimizing until Quit
 * sets FEnding.
 */
#include "reruzida/Form_MeinMenu.h"

#include "base/DateTime.h"
#include "base/Files.h"
#include "base/Process.h"
#include "reruzida/ALed.h"
#include "reruzida/ConfirmBox.h"
#include "reruzida/DataModule1.h"
#include "reruzida/DialogSetComm.h"
#include "reruzida/ErrorLog.h"
#include "reruzida/Form_PassWD.h"
#include "reruzida/Form_TimeAdust.h"
#include "reruzida/Form_Version.h"
#include "reruzida/ProgramIcon.h"
#include "reruzida/Requests.h"
#include "reruzida/TrayIcon.h"
#include "reruzida/UnitJobs.h"
#include "reruzida/UnitStateTable.h"
#include "shared/UnitShare.h"
#include "ui/Application.h"
#include "ui/CopyData.h"
#include "ui/Font.h"
#include "ui/LineBreaks.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace reruzida {

namespace {

// "１" … "３２"
QString FullWidthNumber(int number) {
    QString text;
    // Each ASCII digit is shifted into the full-width digit block: '1' (0x31) becomes 0x31 - 0x30
    // + 0xFF10 = 0xFF11, so 12 gives "１２".
    for (const QChar digit : QString::number(number))
        text += QChar(digit.unicode() - '0' + 0xFF10);
    return text;
}

// A lamp of the window: square, large, steady.
TALed* NewLed(QWidget* parent, TLEDStyle style) {
    auto* led = new TALed(parent);
    led->SetLEDStyle(style);
    led->SetBlink(false);
    return led;
}

} // namespace

// A tool window has no task bar button: the tray icon is the program's face.
TfrmMainMenu::TfrmMainMenu(TCommDriver& driver, const TDataPlace& place, TUnitJobs* jobs,
                           TDrvSetup driverSetup, bool hasTray)
    : QWidget(nullptr, hasTray ? Qt::Window | Qt::Tool : Qt::Window), FDriver(driver),
      FPlace(place), FJobs(jobs), FDriverSetup(std::move(driverSetup)), FHasTray(hasTray) {
    // The program folder is the data folder, also when the data start-up stopped early.
    if (!FDriverSetup.StateWriter)
        FDriverSetup.StateWriter = std::make_shared<TUnitStateTable>(ProgramFolder());
    // CreateControls must run first, because FormCreate uses the tray icon and ShowAlerts writes
    // into lblAlerts, and both are made there.
    CreateControls();
    FormCreate();
}

TfrmMainMenu::~TfrmMainMenu() {
    // Touches the driver only if OpenDriver succeeded, since CloseDriver checks DriverOpened
    // itself.
    CloseDriver();
}

void TfrmMainMenu::CreateControls() {
    // The popup menu is built before the buttons and the tray icon because both take PopupMenu1:
    // the tray uses it as its right-click menu, and btnMenu uses it as its drop-down when there is
    // no tray.
    CreatePopupMenu();
    auto* layout = new QVBoxLayout(this);
    // SetFixedSize makes the window follow the size of its contents, so it grows and shrinks as
    // lblAlerts is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FLedPanel = CreateLedPanel();
    layout->addWidget(FLedPanel);
    lblAlerts = new QLabel(this);
    QPalette alertColours = lblAlerts->palette();
    alertColours.setColor(QPalette::WindowText, Qt::red);
    lblAlerts->setPalette(alertColours);
    // Stays hidden until ShowAlerts finds an alert.
    lblAlerts->hide();
    layout->addWidget(lblAlerts);
    layout->addWidget(CreateLegend());
    layout->addWidget(CreateButtons());
    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->SetIcon(ProgramIcon());
    TrayIcon1->RBPopupMenu = PopupMenu1;
    TrayIcon1->OnDblClick = [this](QObject*) { TrayIcon1DblClick(); };
}

QWidget* TfrmMainMenu::CreateLedPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    for (int unit = 1; unit <= MaxUnitId; ++unit) {
        // Each group of sixteen units takes a pair of rows, with the number label above and the
        // lamp below. Unit 17 gives row (16 / 16) * 2 = 2 and column 16 % 16 = 0, so its label
        // sits in grid row 2 and its lamp in row 3.
        const int row = (unit - 1) / 16 * 2;
        const int column = (unit - 1) % 16;
        auto* label = new QLabel(FullWidthNumber(unit), panel);
        label->setAlignment(Qt::AlignCenter);
        // Index 0 of ALed is never filled, and WMUnitLed only reaches indices 1 to MaxUnitId.
        ALed[unit] = NewLed(panel, LEDSqLarge);
        ALed[unit]->setObjectName("ALed" + QString::number(unit));
        grid->addWidget(label, row, column, Qt::AlignCenter);
        grid->addWidget(ALed[unit], row + 1, column, Qt::AlignCenter);
    }
    return panel;
}

QWidget* TfrmMainMenu::CreateLegend() {
    struct TLegend {
        TColor Color;
        const char* Text;
    };
    // Each legend lamp is lit here in its colour, and nothing changes it afterwards.
    const TLegend legend[] = {{clBlue, "アクセス中"},
                              {clRed, "アクセス異常"},
                              {clLime, "認証機接続中"},
                              {clSilver, "認証機未接続"}};
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    for (const TLegend& item : legend) {
        TALed* led = NewLed(panel, LEDHorizontal);
        led->SetTrueColor(item.Color);
        led->SetValue(true);
        row->addWidget(led);
        row->addWidget(new QLabel(item.Text, panel));
        row->addSpacing(12);
    }
    row->addStretch();
    return panel;
}

QWidget* TfrmMainMenu::CreateButtons() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    // Puts a key caption above a button in the given column and returns the button. Buttons never
    // take the focus, and the function keys are dispatched by keyPressEvent.
    auto add = [&](int column, const char* key, const char* caption) {
        auto* label = new QLabel(key, panel);
        label->setAlignment(Qt::AlignCenter);
        auto* button = new QPushButton(caption, panel);
        button->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(label, 0, column);
        grid->addWidget(button, 1, column);
        return button;
    };
    btnClose = add(0, "( ＥＳＣ )", "閉じる");
    btnF1 = add(1, "( Ｆ１ )", "初期化");
    btnF2 = add(2, "( Ｆ２ )", "時計合わせ");
    btnF12 = add(3, "( Ｆ１２ )", "通信ポート");
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnF1, &QPushButton::clicked, this, [this] { btnF1Click(); });
    connect(btnF2, &QPushButton::clicked, this, [this] { btnF2Click(); });
    connect(btnF12, &QPushButton::clicked, this, [this] { btnF12Click(); });
    // Without a notification area there is no tray icon to right-click, so the same menu is
    // offered on a fifth button.
    if (!FHasTray) {
        btnMenu = add(4, "", "メニュー");
        btnMenu->setMenu(PopupMenu1);
    }
    return panel;
}

void TfrmMainMenu::CreatePopupMenu() {
    PopupMenu1 = new QMenu(this);
    MenuWorking =
        PopupMenu1->addAction("勤怠管理システムの起動", this, [this] { MenuWorkingClick(); });
    MenuEntrance =
        PopupMenu1->addAction("入退室管理システムの起動", this, [this] { MenuEntranceClick(); });
    PopupMenu1->addSeparator();
    About1 = PopupMenu1->addAction("バージョン情報", this, [this] { About1Click(); });
    N2 = PopupMenu1->addAction("メインモニター", this, [this] { N2Click(); });
    PopupMenu1->addSeparator();
    N3 = PopupMenu1->addAction("終了…", this, [this] { N3Click(); });
    // The two start entries are re-checked each time the menu opens, so a program placed in the
    // folder while this one runs becomes available without a restart.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
}

void TfrmMainMenu::FormCreate() {
    FCloseButton = false;
    setWindowTitle(CommCaption);
    setFont(TFont().ToQFont());
    setWindowIcon(ProgramIcon());
    // Uncaught exceptions are logged only when the application object is a TApplication; otherwise
    // no hook is installed.
    if (auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance()))
        app->OnException = [this](const QString& message) { CatchExcept(message); };
    ErrorLog().LoadErrorLog();
    TrayIcon1->SetTipHelp(CommCaption);
    TrayIcon1->SetVisible(true);
    // Placed at the top-left corner of the screen's usable area.
    move(screen()->availableGeometry().topLeft());
    // Other programs reach this window by CommCaption, and each of their requests comes back
    // through AppMessage.
    FRequests = std::make_unique<TCopyDataServer>(
        CommCaption, [this](const TCopyData& request) { AppMessage(request); });
    FRequests->Start();
    // The driver opens after the request server has started, and its result is kept in
    // DriverOpened.
    OpenDriver();
    auto* alertTimer = new QTimer(this);
    connect(alertTimer, &QTimer::timeout, this, [this] { AlertTimerTick(); });
    alertTimer->start(AlertIntervalMs);
    // Called once here so the alerts show at start instead of after the first timer tick.
    ShowAlerts();
    // With a tray the window is not shown here; it stays hidden until the tray brings it up.
    if (!FHasTray)
        ShowBehind();
}

QString MonitorAlerts(const TDataPlace& place, TCommDriver& driver, const TUnitJobs* jobs) {
    QStringList alerts{place.Fault(), DrvPortFault(driver), DrvJournalFault(driver),
                       jobs ? jobs->DM1.ServerFault() : QString(),
                       jobs ? jobs->Records.PendingRecordStatus() : QString()};
    // Each source gives an empty string when all is well, so removing those leaves one line per
    // fault. Two faults give two lines joined by '\n', and none gives an empty string.
    alerts.removeAll(QString());
    return alerts.join('\n');
}

void TfrmMainMenu::AlertTimerTick() {
    // Retried before the alerts are built, so the waiting-records line already reflects what this
    // retry stored.
    if (FJobs)
        RunLogged([this] { FJobs->Records.RetryPendingRecords(); });
    ShowAlerts();
}

void TfrmMainMenu::ShowAlerts() {
    const QString alerts = MonitorAlerts(FPlace, FDriver, FJobs);
    // Broken between phrases to the width of the lamps: a label's own wrapping would cut words.
    lblAlerts->setText(
        BreakLines(alerts, QFontMetricsF(lblAlerts->font()), FLedPanel->sizeHint().width()));
    lblAlerts->setVisible(!alerts.isEmpty());
    // The tray tip always starts with the caption, and any alerts follow on the next lines.
    TrayIcon1->SetTipHelp(alerts.isEmpty() ? QString(CommCaption)
                                           : QString(CommCaption) + "\n" + alerts);
}

void TfrmMainMenu::OpenDriver() {
    // Its result decides whether CloseDriver, btnF1Click and Restart act on the driver later.
    DriverOpened = DrvOpen(FDriver, this, FDriverSetup);
}

void TfrmMainMenu::CloseDriver() {
    // A second call does nothing, because DriverOpened is false after the first close.
    if (DriverOpened)
        DrvClose(FDriver);
    DriverOpened = false;
}

void TfrmMainMenu::CatchExcept(const QString& message) {
    ErrorLog().WriteErrorLog(message, Now());
}

// Shown by the program itself, at its start where there is no tray: behind the other windows
// and without the focus, so that it takes neither the keys typed into the window the operator
// works in nor the clicks meant for the management program that started it again.
void TfrmMainMenu::ShowBehind() {
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    lower();
    // The attribute is cleared again after showing, so a later show from ShowMonitor activates the
    // window as usual.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TfrmMainMenu::ShowMonitor() {
    // Clearing only the minimized bit keeps any maximized state and restores the window that
    // closeEvent minimized when there is no tray.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool TfrmMainMenu::event(QEvent* event) {
    // When From yields no message, the event goes to QWidget as usual.
    const TMessageEvent* message = TMessageEvent::From(event);
    if (!message)
        return QWidget::event(event);
    switch (message->Msg) {
    case WM_UNIT_LED:
        WMUnitLed(message->WParam, message->LParam);
        break;
    case WM_RECV_DATA:
        if (FJobs)
            FJobs->Records.ProcessRecvData();
        break;
    case WM_TICK_UNITSTATE:
    case WM_TICK_REGISTER:
    case WM_TICK_EXPIRE:
        // All three tick kinds go to one handler, which branches on the message number.
        if (FJobs)
            FJobs->Periodic.ProcessTick(message->Msg);
        break;
    case WM_UNIT_FOUND:
        // Without the data side (a monitor on its own) there is nothing kept to send.
        if (FJobs)
            RunLogged([this, unit = int(message->WParam)] { FJobs->Answers.UnitFound(unit); });
        break;
    case WM_UNIT_BACK:
        if (FJobs)
            RunLogged([this, unit = int(message->WParam)] { FJobs->Answers.UnitBack(unit); });
        break;
    default:
        break;
    }
    // Every window message, known or not, counts as handled.
    return true;
}

void TfrmMainMenu::WMUnitLed(WPARAM wParam, LPARAM lParam) {
    // wParam is the unit ID, and 0 means every unit; larger values are ignored. Unit 5 with lParam
    // holding a colour lights only ALed[5], while 0 lights lamps 1 to MaxUnitId in that colour.
    if (wParam > MaxUnitId)
        return;
    const int first = wParam == 0 ? 1 : int(wParam);
    const int last = wParam == 0 ? MaxUnitId : int(wParam);
    for (int unit = first; unit <= last; ++unit) {
        ALed[unit]->SetValue(true);
        ALed[unit]->SetTrueColor(TColor(lParam));
    }
}

void TfrmMainMenu::AppMessage(const TCopyData& request) {
    // The unit jobs see each request first. Only the requests they leave are checked for terminate
    // and restart, and any other code is dropped.
    if (FJobs && HandleCopyData(*FJobs, request.Code, request.Payload))
        return;
    if (request.Code == CD_TERMINATE)
        Terminate();
    else if (request.Code == CD_RESTART)
        Restart();
}

void TfrmMainMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F1:
        btnF1->click();
        break;
    case Qt::Key_F2:
        btnF2->click();
        break;
    case Qt::Key_F12:
        btnF12->click();
        break;
    case Qt::Key_Escape:
        // Esc calls close() without setting FCloseButton, so unlike the 閉じる button it stops the
        // communication.
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TfrmMainMenu::btnCloseClick() {
    // Read and cleared by closeEvent, so it affects only this one close.
    FCloseButton = true;
    close();
}

// Every close but the 閉じる button stops the communication; none ends the program. Without a
// notification area the window goes to the task bar, where it can still be reached.
void TfrmMainMenu::closeEvent(QCloseEvent* event) {
    // FEnding is set by Quit; the close is let through so the event loop can end.
    if (FEnding) {
        event->accept();
        return;
    }
    if (!FCloseButton)
        RunLogged([this] { StopCommunication(); });
    // Cleared whatever its value, so the next close from the title bar or Esc stops the
    // communication again.
    FCloseButton = false;
    event->ignore();
    if (FHasTray)
        hide();
    else
        showMinimized();
}

void TfrmMainMenu::StopCommunication() {
    // The driver closes first, then the data session of the place's folder.
    CloseDriver();
    CloseDataSession(FPlace.Folder());
}

void TfrmMainMenu::btnF1Click() {
    // A rescan needs an open driver; without one the button does nothing.
    if (DriverOpened)
        DrvRescan(FDriver);
}

void TfrmMainMenu::btnF2Click() {
    // The QPointer turns null once the dialog, deleted on close, is gone, and then a new dialog is
    // made. While the dialog is open, the same one is shown again.
    if (!FTimeAdust) {
        FTimeAdust = new TfrmTimeAdust(FDriver, this);
        FTimeAdust->setAttribute(Qt::WA_DeleteOnClose);
    }
    FTimeAdust->show();
}

// The port is in the registry once the dialog says OK; a new driver takes it up.
void TfrmMainMenu::btnF12Click() {
    TfrmSetCommDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Closing first lets OpenDriver start over with the port that the dialog stored.
    CloseDriver();
    OpenDriver();
}

void TfrmMainMenu::PopupMenu1Popup() {
    const QString folder = ProgramFolder();
    // Each entry is enabled only when FindProgram finds its program in the program folder.
    MenuWorking->setEnabled(!FindProgram(folder, WorkingProgram).isEmpty());
    MenuEntrance->setEnabled(!FindProgram(folder, EntranceProgram).isEmpty());
}

void TfrmMainMenu::StartFromFolder(const QString& exeName) {
    SetWaitCursor(true);
    const QString file = FindProgram(ProgramFolder(), exeName);
    // When FindProgram finds nothing, the path formed from the folder and the name is run anyway.
    ExecProgram(file.isEmpty() ? ProgramFolder() + exeName : file);
    SetWaitCursor(false);
}

void TfrmMainMenu::About1Click() {
    TfrmVersion(this).exec();
}

void TfrmMainMenu::N3Click() {
    // Ending takes two steps: this confirmation, then the password dialog, which is made once and
    // calls EndProgram through the callback given to it.
    if (!Confirm("認証機コミュニケーションの終了", "認証機コミュニケーションを終了しますか？",
                 this))
        return;
    if (!FPassWD)
        FPassWD = new TfrmPassWD(this, [this] { EndProgram(); });
    FPassWD->show();
}

// A failure on the way is logged and the program keeps running. Records the units were
// told are taken are stored before the program goes, and unconfirmed removals logged.
void TfrmMainMenu::EndProgram() {
    RunLogged([this] {
        // The steps run in this order inside one RunLogged, so a failure in any of them skips the
        // rest, Quit included.
        CloseDriver();
        FinishUnitJobs();
        CloseDataSession(FPlace.Folder());
        Quit();
    });
}

void TfrmMainMenu::FinishUnitJobs() {
    if (FJobs)
        FJobs->Finish();
}

// The sender waits for this window to go, so the program ends whatever fails.
void TfrmMainMenu::Terminate() {
    // Each step runs in its own RunLogged, so a failing step does not stop the next, and Quit is
    // called outside them all.
    RunLogged([this] { CloseDriver(); });
    RunLogged([this] { FinishUnitJobs(); });
    RunLogged([this] { CloseDataSession(FPlace.Folder()); });
    Quit();
}

// Qt ends the event loop only once every shown window has agreed to close; this one, which
// otherwise refuses, agrees from now on.
void TfrmMainMenu::Quit() {
    // FEnding must be set before quit, because closeEvent reads it when the windows are closed.
    FEnding = true;
    QApplication::quit();
}

void TfrmMainMenu::Restart() {
    // The data session is reopened first, and a failure there is logged. The driver is reopened
    // only if it is not already open.
    RunLogged([] { OpenDataSession(); });
    if (!DriverOpened)
        OpenDriver();
}

} // namespace reruzida
