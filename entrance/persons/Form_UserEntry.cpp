/*
 * The person screen: a filtered list of people on the left and an edit panel on the right for one
 * person, new or stored. CurrentCode names the stored person being edited and is empty for a new
 * one. FModified and Edited track typing, while the Loading flag keeps fills done by code from
 * counting as changes. Saving goes through CheckSaveUser and then StoreUserRecord with AsRead, the
 * rows as last read, and a stored person changed meanwhile comes back as ERecordChanged. The unit
 * and image commands first require a saved person, open their dialogs with the screen disabled,
 * and reload the list and the person afterwards.
 */
#include "Form_UserEntry.h"

#include "Form_EntranceUser.h"
#include "Form_UserEntranceGazo.h"
#include "components/grids/StrSortGrid.h"
#include "dbengine/Query.h"
#include "entrance/common/EntranceSession.h"
#include "entrance/common/Unit_Common.h"
#include "entrance/data/Unit_CommonRequests.h"
#include "entrance/data/UserRules.h"
#include "entrance/reports/persons/Form_PrintRiyosya.h"
#include "protocol/CommRequests.h"
#include "ui/ClientSocket.h"
#include "ui/DisabledScope.h"
#include "ui/ImeMode.h"
#include "ui/MaxBytes.h"
#include "ui/ShowMessage.h"
#include "ui/StatusLine.h"
#include "ui/TabSet.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

namespace entrance {

namespace {

const QString NotFoundAgain = " 一度画面を閉じて，開きなおしてみてください。";
const QString BadDate = "日付を入力して下さい。";

// Column indexes of UserGrid; row 0 holds the headers.
enum { ColCode, ColName, ColDept, ColLevel };

// Maps the stored level code to its word: "1" 管理者, "2" 監督者, anything else, the empty text
// included, 一般.
QString LevelWord(const QString& level) {
    return level == "1" ? "管理者" : level == "2" ? "監督者" : "一般";
}

// Sets `flag` for as long as the guard lives.
struct TFlagGuard {
    bool& Flag;
    explicit TFlagGuard(bool& flag) : Flag(flag) { Flag = true; }
    // The flag goes back to false, not to what it held before, so guards on one flag are not
    // nested.
    ~TFlagGuard() { Flag = false; }
};

// Every line edit gets a byte limit and an IME mode, the IME closed unless one is given.
QLineEdit* NewEdit(QWidget* parent, int maxBytes, TImeMode ime = imClose) {
    auto* edit = new QLineEdit(parent);
    SetMaxBytes(edit, maxBytes);
    SetImeMode(edit, ime);
    return edit;
}

} // namespace

TfrmUserEntry::TfrmUserEntry(QWidget* owner) : TForm(owner) {
    setWindowTitle("利用者情報の登録");
    CreateControls();
    FormCreate();
}

TfrmUserEntry::~TfrmUserEntry() = default;

void TfrmUserEntry::CreateControls() {
    auto* layout = new QGridLayout(this);
    UserGrid = new TStrSortGrid(this);
    UserGrid->SetColCount(4);
    UserGrid->SetRowCount(2);
    UserGrid->SetFixedCols(0);
    UserGrid->SetFixedRows(1);
    UserGrid->SetSortOps(soBoth);
    UserGrid->SetSortType(soInteger);
    UserGrid->SetDefaultRowHeight(18);
    UserGrid->SetOptions(UserGrid->Options() | goRowSelect);
    const int widths[] = {72, 125, 131, 64};
    const char* headers[] = {"個人コード", "氏　名", "部 門 名", "レベル"};
    int listWidth = 2 * UserGrid->frameWidth() + UserGrid->verticalScrollBar()->sizeHint().width();
    for (int c = ColCode; c <= ColLevel; ++c) {
        UserGrid->SetColWidths(c, widths[c]);
        UserGrid->SetCells(c, 0, headers[c]);
        listWidth += widths[c] + UserGrid->GridLineWidth();
    }
    // Every column in sight, 個人コード first, however small the screen's frame opens.
    UserGrid->setMinimumWidth(listWidth);
    UserGrid->OnClick = [this](QObject*) { UserGridClick(); };
    // Enter on the list edits the selected row; the key is cleared so the grid does not act on it
    // too.
    UserGrid->OnKeyPress = [this](QObject*, QChar& key) {
        if (key != QChar('\r'))
            return;
        key = QChar();
        btnEditClick();
    };
    RadioAll = new QRadioButton("全て", this);
    RadioUnEntry1 = new QRadioButton("未登録一覧", this);
    cmbCategory = new QComboBox(this);
    cmbCategory->setEditable(true);
    cmbKana = new QComboBox(this);
    // The first, empty entry leaves the kana filter empty.
    cmbKana->addItems({"", "[ｱ-ｵ]", "[ｶ-ｺ]", "[ｻ-ｿ]", "[ﾀ-ﾄ]", "[ﾅ-ﾉ]", "[ﾊ-ﾎ]", "[ﾏ-ﾓ]", "[ﾔ-ﾖ]",
                       "[ﾗ-ﾛ]", "[ﾜ-ﾝ]"});
    cmbUserCode = new QComboBox(this);
    cmbUserCode->setEditable(true);
    cmbUserCode->addItem("");
    // The code filter offers an empty entry and the digits 0 to 9, and takes at most 8 bytes
    // typed.
    for (int d = 0; d <= 9; ++d)
        cmbUserCode->addItem(QString::number(d));
    SetMaxBytes(cmbUserCode->lineEdit(), 8);
    btnClear = new QPushButton("クリア", this);
    pnlUserCount = new QLabel("0", this);
    auto* filters = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{RadioAll, RadioUnEntry1, cmbCategory, cmbKana,
                                                      cmbUserCode, btnClear, pnlUserCount})
        filters->addWidget(w);
    layout->addLayout(filters, 0, 0, 1, 2);
    layout->addWidget(UserGrid, 1, 0, 3, 1);
    CreateEditControls();
    // The panel is found by the object name CreateEditControls gave it.
    layout->addWidget(findChild<QWidget*>("pnlPerson"), 1, 1);
    auto* commands = new QGridLayout;
    btnEdit = new QPushButton("編　集", this);
    btnNew = new QPushButton("新規追加", this);
    btnOK = new QPushButton("登　録", this);
    btnEnterCancel = new QPushButton("キャンセル", this);
    btnDel = new QPushButton("削　除", this);
    btnCLOSE = new QPushButton("閉じる", this);
    btnPrint = new QPushButton("利用者印刷", this);
    btnEntrance = new QPushButton("認証機登録", this);
    QPushButton* buttons[] = {btnEdit, btnNew,   btnOK,       btnEnterCancel,
                              btnDel,  btnPrint, btnEntrance, btnCLOSE};
    // Eight buttons in two rows of four: index i goes to row i / 4, column i % 4, so btnDel (4)
    // lands at row 1, column 0.
    for (int i = 0; i < 8; ++i)
        commands->addWidget(buttons[i], i / 4, i % 4);
    // The note under its button.
    commands->addWidget(new QLabel("使用する認証機を登録できます。", this), 2, 2, 1, 2);
    layout->addLayout(commands, 2, 1);
    StatusBar1 = NewStatusLine(this, "　認証機使用者の設定を行います。");
    ClientSocket1 = new TClientSocket(this);
    layout->addWidget(StatusBar1, 4, 0, 1, 2);
    EscapeButton = btnCLOSE;
    resize(980, 560);
    // Tab walks the screen as it reads: the filters before the list, the commands row by row.
    QWidget::setTabOrder(btnClear, UserGrid);
    QWidget::setTabOrder(btnDel, btnPrint);
    QWidget::setTabOrder(btnPrint, btnEntrance);
    QWidget::setTabOrder(btnEntrance, btnCLOSE);

    connect(RadioAll, &QRadioButton::clicked, this, &TfrmUserEntry::RadioAllClick);
    connect(RadioUnEntry1, &QRadioButton::clicked, this, &TfrmUserEntry::RadioAllClick);
    // A filter change relists only while 全て is chosen; in the unregistered view the new filters
    // apply at the next relist.
    for (QComboBox* combo : {cmbCategory, cmbKana, cmbUserCode})
        connect(combo, &QComboBox::currentTextChanged, this, [this] {
            if (RadioAll->isChecked())
                RadioAllClick();
        });
    connect(btnClear, &QPushButton::clicked, this, [this] {
        // Index 1 is "0:全て指定"; kana and code go back to their empty entries before the relist.
        cmbCategory->setCurrentIndex(1);
        cmbKana->setCurrentIndex(0);
        cmbUserCode->setCurrentIndex(0);
        RadioAllClick();
        UserGrid->setFocus();
    });
    connect(btnEdit, &QPushButton::clicked, this, &TfrmUserEntry::btnEditClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmUserEntry::btnNewClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmUserEntry::btnOKClick);
    connect(btnEnterCancel, &QPushButton::clicked, this, &TfrmUserEntry::btnEnterCancelClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmUserEntry::btnDelClick);
    connect(btnEntrance, &QPushButton::clicked, this, &TfrmUserEntry::btnEntranceClick);
    // btnImage comes from CreateEditControls, so it exists by this point.
    connect(btnImage, &QPushButton::clicked, this, &TfrmUserEntry::btnImageClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmUserEntry::btnPrintClick);
    connect(btnCLOSE, &QPushButton::clicked, this, [this] {
        // With changes pending, mode 0 asks first: OK closes only when the save succeeds, Cancel
        // discards and closes.
        if (!FModified || ConfirmSaveChanges(0))
            close();
    });
}

void TfrmUserEntry::CreateEditControls() {
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlPerson");
    auto* grid = new QGridLayout(panel);
    lblNowState = new QLabel(panel);
    lblNowState->setAlignment(Qt::AlignCenter);
    lblNowState->setAutoFillBackground(true);
    // Limits are in bytes: the code takes 7, name and kana 20 each.
    Ed_Code = NewEdit(panel, 7);
    Ed_Name = NewEdit(panel, 20, imHira);
    Ed_Kana = NewEdit(panel, 20, imSKata);
    Ed_Category = NewEdit(panel, 2);
    // The department edit accepts only digits, the valid-end edit only digits and slashes.
    Ed_Category->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), panel));
    cmbUserCategory = new QComboBox(panel);
    DEd_ValidEnd = NewEdit(panel, 10);
    DEd_ValidEnd->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9/]*"), panel));
    Ed_Yubin = NewEdit(panel, 8);
    Ed_Addr1 = NewEdit(panel, 40, imHira);
    Ed_Addr2 = NewEdit(panel, 40, imHira);
    Ed_TEL = NewEdit(panel, 15);
    Ed_birth = NewEdit(panel, 10);
    St_Age = new QLabel(panel);
    Ed_Sex = NewEdit(panel, 1);
    PageControl1 = new TTabSet({" 0:男　", " 1:女　"}, panel);
    cmbBlood = new QComboBox(panel);
    cmbBlood->setEditable(true);
    cmbBlood->addItems({"A", "B", "AB", "O"});
    SetMaxBytes(cmbBlood->lineEdit(), 6);
    btnImage = new QPushButton(panel);
    const struct {
        const char* caption;
        QWidget* field;
        QWidget* extra;
    } rows[] = {
        {"個人コード", Ed_Code, btnImage},
        {"氏名", Ed_Name, nullptr},
        {"ﾌﾘｶﾞﾅ", Ed_Kana, nullptr},
        {"部門", Ed_Category, cmbUserCategory},
        {"有効終了日", DEd_ValidEnd, new QLabel("例）2001/5/12", panel)},
        {"郵便番号", Ed_Yubin, nullptr},
        {"住所", Ed_Addr1, nullptr},
        {"", Ed_Addr2, nullptr},
        {"電話", Ed_TEL, nullptr},
        {"生年月日", Ed_birth, new QLabel("例）S51/5/12    2001/5/12", panel)},
        {"年齢", St_Age, nullptr},
        {"性別", Ed_Sex, PageControl1},
        {"血液型", cmbBlood, nullptr},
    };
    grid->addWidget(lblNowState, 0, 0, 1, 3);
    // Each row puts caption, field and optional extra in columns 0 to 2, from grid row 1 under the
    // state label.
    int r = 1;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(row.caption, panel), r, 0);
        grid->addWidget(row.field, r, 1);
        if (row.extra)
            grid->addWidget(row.extra, r, 2);
        ++r;
    }
    // Typing in any of these marks the screen changed; SetModified ignores it while Loading.
    for (QLineEdit* edit : {Ed_Code, Ed_Name, Ed_Kana, Ed_Category, DEd_ValidEnd, Ed_Yubin,
                            Ed_Addr1, Ed_Addr2, Ed_TEL, Ed_birth})
        connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    // Edited records which fields were typed in, so ShowStoredKeepingTyping can keep their text.
    Edited.Watch({Ed_Code, Ed_Name, Ed_Kana, Ed_Category, DEd_ValidEnd, Ed_Yubin, Ed_Addr1,
                  Ed_Addr2, Ed_TEL, Ed_birth, Ed_Sex});
    Edited.Watch(cmbBlood);
    connect(cmbBlood, &QComboBox::currentTextChanged, this, [this] { SetModified(true); });
    // textChanged, not textEdited, so a fill by code also moves the department list.
    connect(Ed_Category, &QLineEdit::textChanged, this, &TfrmUserEntry::Ed_CategoryChange);
    // Choosing a department writes its code into the edit, which reselects it through
    // Ed_CategoryChange, and counts as typing in that field.
    connect(cmbUserCategory, &QComboBox::activated, this, [this] {
        SetModified(true);
        Edited.Mark(Ed_Category);
        Ed_Category->setText(CodePartOf(cmbUserCategory->currentText()));
    });
    connect(Ed_Sex, &QLineEdit::textEdited, this, &TfrmUserEntry::Ed_SexTyped);
    // Clicking a tab writes its index, 0 or 1, into the sex field as if typed.
    PageControl1->OnClick = [this](int index) {
        SetModified(true);
        Edited.Mark(Ed_Sex);
        Ed_Sex->setText(QString::number(index));
    };
    // Focus leaving these two edits runs their checks through eventFilter.
    Ed_Code->installEventFilter(this);
    Ed_birth->installEventFilter(this);
}

void TfrmUserEntry::FormCreate() {
    TQuery units;
    units.SetDatabaseName("ParaOzka");
    // The units command is enabled only when entranceState has at least one row.
    units.SQL().Assign(QStringList{"SELECT * FROM entranceState.DB"});
    units.Open();
    btnEntrance->setEnabled(!units.Eof());
    units.Close();

    cmbCategory->clear();
    cmbUserCategory->clear();
    cmbCategory->addItems({"<未登録>", "0:全て指定"});
    const QStringList depts = DepartmentItems();
    cmbCategory->addItems(depts);
    cmbUserCategory->addItems(depts);
    // No department is chosen and the edit text is empty for the first listing.
    cmbCategory->setCurrentIndex(-1);
    cmbCategory->setEditText("");
    RadioAll->setChecked(true);
    RadioAllClick();
    ClearModified();
    // FModified is cleared just before, so opening on a new entry asks nothing.
    btnNewClick();
}

// It opens on a new person, so a code typed at once goes to the code field.
void TfrmUserEntry::FormShow() {
    CenterInMainArea();
    Ed_Code->setFocus();
}

// Closing under a dialog or a request that works for the screen would leave them calling a
// screen that is gone.
void TfrmUserEntry::FormClose(TCloseAction& action) {
    action = isEnabled() ? caFree : caNone;
}

bool TfrmUserEntry::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to TForm after the check.
    if (event->type() == QEvent::FocusOut) {
        if (watched == Ed_Code)
            Ed_CodeExit();
        else if (watched == Ed_birth)
            Ed_birthExit();
    }
    return TForm::eventFilter(watched, event);
}

void TfrmUserEntry::SetModified(bool Value) {
    // Fills done under Loading never mark the screen changed.
    if (!Loading)
        FModified = Value;
}

void TfrmUserEntry::SetCurrentCode(const QString& Code) {
    CurrentCode = Code;
    // A new entry keeps no rows as read from an earlier person, so its save has none to pass.
    if (Code.isEmpty())
        AsRead = TReadRows();
    // Writing the code under Loading keeps it from counting as typing.
    TFlagGuard guard(Loading);
    Ed_Code->setText(Code);
}

void TfrmUserEntry::RadioAllClick() {
    TUserListFilter filter;
    // 未登録一覧 lists only unregistered people; the level column is filled only when users carry a
    // level.
    filter.Unregistered = !RadioAll->isChecked();
    filter.Dept = DeptFilterOf(cmbCategory->currentText());
    filter.Kana = TrimJ(cmbKana->currentText());
    filter.Code = TrimJ(cmbUserCode->currentText());
    const bool withLevel = UsersHaveLevel();
    TQuery query;
    AssignListQuery(query, UserListSQL(filter, withLevel));
    QList<QStringList> rows;
    for (query.Open(); !query.Eof(); query.Next())
        rows << QStringList{
            query.FieldByName("個人コード")->AsString(), query.FieldByName("氏名")->AsString(),
            query.FieldByName("部門名")->AsString(),
            withLevel ? LevelWord(query.FieldByName("ユーザーレベル")->AsString()) : QString()};
    query.Close();
    // One blank body row stays when nothing matches, so row 1 always exists; with matches the grid
    // grows to the count plus the header, e.g. 12 people give RowCount 13.
    UserGrid->SetRowCount(2);
    UserGrid->SetRows(1, {"", "", "", ""});
    if (!rows.isEmpty()) {
        UserGrid->SetRowCount(int(rows.size()) + 1);
        UserGrid->SetSortRows(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            UserGrid->SetRows(r + 1, rows[r]);
    }
    pnlUserCount->setText(QString::number(rows.size()));
    // The row last clicked is selected again while it still exists, under Relisting so that
    // selection does not reopen a person through UserGridClick.
    if (ClickedRow >= 1 && ClickedRow < UserGrid->RowCount()) {
        TFlagGuard relisting(Relisting);
        UserGrid->SetRow(ClickedRow);
    }
}

void TfrmUserEntry::UserGridClick() {
    // A selection made while relisting is not a click.
    if (Relisting)
        return;
    // Remembered so the next relist can select the same row.
    ClickedRow = UserGrid->Row();
    // FromGridClick keeps btnEditClick from taking focus away from the list.
    TFlagGuard guard(FromGridClick);
    btnEditClick();
}

void TfrmUserEntry::btnNewClick() {
    // ConfirmSaveChanges(0) returns false only when OK was chosen and the save failed.
    if (FModified && !ConfirmSaveChanges(0))
        return;
    SetCurrentCode("");
    ShowUser(TUserRecord{});
    Ed_Code->setFocus();
}

void TfrmUserEntry::btnEditClick() {
    if (FModified && !ConfirmSaveChanges(0))
        return;
    const QString code = UserGrid->Cells(ColCode, UserGrid->Row());
    // The blank row of an empty list opens a new entry.
    if (code.isEmpty()) {
        btnNewClick();
        return;
    }
    // A person gone since the listing also falls back to a new entry, after the message.
    if (!LocateUser(code)) {
        btnNewClick();
        return;
    }
    if (!FromGridClick)
        Ed_Code->setFocus();
}

bool TfrmUserEntry::LocateUser(const QString& Code) {
    TUserRecord record;
    // LoadUserRecord also fills AsRead, which the next save passes to StoreUserRecord.
    if (!LoadUserRecord(Code, record, AsRead)) {
        ShowMessage(NotFoundAgain);
        return false;
    }
    SetCurrentCode(Code);
    ShowUser(record);
    SelectListedUser(Code);
    return true;
}

// The row is also the one kept when the list is built again.
void TfrmUserEntry::SelectListedUser(const QString& code) {
    // Relisting is set so selecting the row does not count as a click; a code not in the list
    // changes nothing.
    for (int r = 1; r < UserGrid->RowCount(); ++r)
        if (UserGrid->Cells(ColCode, r) == code) {
            ClickedRow = r;
            TFlagGuard relisting(Relisting);
            UserGrid->SetRow(r);
            return;
        }
}

void TfrmUserEntry::ShowUser(const TUserRecord& r) {
    // Every fill runs under Loading, and FModified and Edited are reset at the end, so showing a
    // person never counts as a change.
    TFlagGuard guard(Loading);
    Ed_Code->setText(r.Code);
    Ed_Name->setText(r.Name);
    Ed_Kana->setText(r.Kana);
    // Zero means no department, and below no date; either shows empty.
    Ed_Category->setText(r.Dept == 0 ? QString() : QString::number(r.Dept));
    // The department list shows the record's department, none for an empty one, also when
    // the code's text did not change.
    Ed_CategoryChange();
    DEd_ValidEnd->setText(r.ValidEnd == 0 ? QString() : DateToSlashStr(r.ValidEnd));
    Ed_Yubin->setText(r.Yubin);
    Ed_Addr1->setText(r.Addr1);
    Ed_Addr2->setText(r.Addr2);
    Ed_TEL->setText(r.Tel);
    BirthDate = r.Birth;
    Ed_birth->setText(r.Birth == 0 ? QString() : BirthEraText(r.Birth));
    ShowAge();
    // A negative sex shows an empty field.
    Ed_Sex->setText(r.Sex < 0 ? QString() : QString::number(r.Sex));
    PageControl1->SetCurrentIndex(r.Sex);
    cmbBlood->setEditText(r.Blood);
    ShowImageState(r.HasImage);
    ShowState();
    FModified = false;
    Edited.Clear();
}

void TfrmUserEntry::ShowAge() {
    // The age is blank when no birth date is known.
    St_Age->setText(BirthDate == 0 ? QString() : QString::number(AgeOf(BirthDate)));
}

void TfrmUserEntry::ShowImageState(bool hasImage) {
    // HasImage makes btnImageClick do nothing for a person whose image is stored.
    HasImage = hasImage;
    btnImage->setText(hasImage ? "画像登録済み" : "画像未登録");
    btnImage->setStyleSheet(hasImage ? "color: blue" : "color: red");
}

void TfrmUserEntry::ShowState() {
    // An empty CurrentCode is a new entry, red; a stored person is blue.
    const bool isNew = CurrentCode.isEmpty();
    lblNowState->setText(isNew ? "新 規 追 加" : "編 集");
    lblNowState->setStyleSheet(isNew ? "background: red; color: black"
                                     : "background: blue; color: white");
}

// Selects the entry whose code part equals the typed code; when none matches the list shows
// nothing and a code typed is wiped, e.g. "99" with no such department empties the field, and that
// clear comes back here once with empty text and stops.
void TfrmUserEntry::Ed_CategoryChange() {
    const QString text = Ed_Category->text();
    for (int i = 0; i < cmbUserCategory->count(); ++i)
        if (!text.isEmpty() && CodePartOf(cmbUserCategory->itemText(i)) == text) {
            cmbUserCategory->setCurrentIndex(i);
            return;
        }
    cmbUserCategory->setCurrentIndex(-1);
    if (!text.isEmpty())
        Ed_Category->clear();
}

void TfrmUserEntry::Ed_SexTyped(const QString& text) {
    SetModified(true);
    // Only the last character counts: "1" typed after "0" gives "01", which becomes "1" and tab 1;
    // any other character empties the field and passes -1 as the tab.
    const QString typed = text.right(1);
    const int page = typed == "0" ? 0 : typed == "1" ? 1 : -1;
    Ed_Sex->setText(page < 0 ? QString() : typed);
    PageControl1->SetCurrentIndex(page);
}

void TfrmUserEntry::Ed_birthExit() {
    if (ReadBirth())
        ShowAge();
}

// Empty input and a date both succeed and store what the parser gave; anything else shows its
// message, puts focus back on the field, and false stops the caller.
bool TfrmUserEntry::ReadBirth() {
    const QString text = TrimJ(Ed_birth->text());
    // The trimmed text is written back, so the field shows what was parsed.
    Ed_birth->setText(text);
    TDateTime date = 0;
    QString error;
    switch (ParseBirthText(text, date, error)) {
    case TBirthInput::Empty:
    case TBirthInput::Date:
        BirthDate = date;
        return true;
    case TBirthInput::NotDate:
        ShowMessage(BadDate);
        break;
    case TBirthInput::NotNumber:
        ShowMessage(error);
        break;
    }
    Ed_birth->setFocus();
    return false;
}

void TfrmUserEntry::Ed_CodeExit() {
    const QString code = TrimJ(Ed_Code->text());
    // Nothing to check for an empty code or the one already shown.
    if (code.isEmpty() || code == CurrentCode)
        return;
    const QString duplicate = "個人コードが既に登録されているものと重複しています。";
    // A stored person's code may change only when they have no authentication image and the new
    // code is free; otherwise the old code is put back. A code used before only warns.
    if (!CurrentCode.isEmpty()) {
        QString message;
        if (HasAuthImage(CurrentCode))
            message = "既に認証画像が登録されているユーザの個人コードは、変更できません。";
        else if (CodeExistsInUsers(code))
            message = duplicate;
        if (!message.isEmpty()) {
            ShowMessage(message);
            SetCurrentCode(CurrentCode);
            Ed_Code->setFocus();
        } else if (CodeExistsInTotals(code)) {
            ShowMessage("過去に使用していた個人コードです。");
        }
        return;
    }
    // A leftover attendance total under the code goes only when the person is stored. A stored
    // code turns the new entry into an edit of that person, the typing dropped.
    if (CodeExistsInUsers(code)) {
        ClearModified();
        LocateUser(code);
    }
}

// Mode picks the question: 0 plain, 1 before the unit dialog, 2 before the image read. OK returns
// the save's result; Cancel in mode 0 discards and lets the caller go on, in modes 1 and 2 it
// stops the caller.
bool TfrmUserEntry::ConfirmSaveChanges(int Mode) {
    const QString texts[] = {
        "変更があります。登録しますか？",
        "認証機登録を行う場合は、変更を登録する必要があります。\r登録しますか？",
        "画像読み込みを行う場合は、変更を登録する必要があります。\r登録しますか？"};
    if (MessageBox(texts[Mode], MB_OKCANCEL) == IDOK)
        return SaveUser();
    if (Mode != 0)
        return false;
    DiscardChanges();
    return true;
}

void TfrmUserEntry::DiscardChanges() {
    ClearModified();
    // Changes are undone by reloading the stored person; a new entry, or one no longer found, is
    // reset to empty.
    if (CurrentCode.isEmpty() || !LocateUser(CurrentCode)) {
        SetCurrentCode("");
        ShowUser(TUserRecord{});
    }
}

// Reads the panel into a record; a bad valid-end date or birth text stops it with focus on that
// field.
bool TfrmUserEntry::ReadFields(TUserRecord& r) {
    r.Code = TrimJ(Ed_Code->text());
    r.Name = Ed_Name->text();
    r.Kana = Ed_Kana->text();
    // An empty or non-number department becomes 0, which shows as empty again.
    r.Dept = Ed_Category->text().toInt();
    r.ValidEnd = 0;
    if (!DEd_ValidEnd->text().isEmpty() && !TryStrToDate(DEd_ValidEnd->text(), r.ValidEnd)) {
        ShowMessage(BadDate);
        DEd_ValidEnd->setFocus();
        return false;
    }
    r.Yubin = Ed_Yubin->text();
    r.Addr1 = Ed_Addr1->text();
    r.Addr2 = Ed_Addr2->text();
    r.Tel = Ed_TEL->text();
    if (!ReadBirth())
        return false;
    r.Birth = BirthDate;
    // An empty sex field is stored as -1.
    r.Sex = Ed_Sex->text().isEmpty() ? -1 : Ed_Sex->text().toInt();
    r.Blood = cmbBlood->currentText();
    return true;
}

bool TfrmUserEntry::SaveUser() {
    // The code is trimmed on screen first, so the check sees what will be stored.
    Ed_Code->setText(TrimJ(Ed_Code->text()));
    TUserRecord record;
    // The check gets the typed code and name, the current code and the two lookups, and returns a
    // message, whether to restore the old code, where focus goes and whether to refuse; message
    // and focus apply even when the save goes on.
    const TSaveCheck check = CheckSaveUser(
        {Ed_Code->text(), Ed_Name->text(), CurrentCode, CodeExistsInUsers, HasAuthImage});
    if (!check.Message.isEmpty())
        ShowMessage(check.Message);
    if (check.RevertCode)
        SetCurrentCode(CurrentCode);
    if (check.Focus == TSaveFocus::Code)
        Ed_Code->setFocus();
    else if (check.Focus == TSaveFocus::Name)
        Ed_Name->setFocus();
    if (check.Action == TSaveAction::Refuse || !ReadFields(record))
        return false;
    try {
        StoreUserRecord(record, CurrentCode, AsRead);
    } catch (const ERecordChanged& e) {
        // The typed values stay on screen, the others show the person as stored now, and so
        // does the list.
        ShowMessage(e.Message());
        // Only a Changed row is refilled; any other change leaves the panel as typed.
        if (e.Change() == TRowChange::Changed)
            ShowStoredKeepingTyping();
        RadioAllClick();
        SelectListedUser(CurrentCode);
        return false;
    } catch (const std::exception& e) {
        // The typed values stay on screen, still marked as changed.
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    FModified = false;
    Edited.Clear();
    // From here the screen edits the person under the code as saved, which may differ from the
    // code edited before.
    CurrentCode = record.Code;
    return true;
}

void TfrmUserEntry::ShowStoredKeepingTyping() {
    TUserRecord record;
    if (!LoadUserRecord(CurrentCode, record, AsRead))
        return;
    // RefillKeeping shows the stored person while fields in Edited keep their typed text.
    Edited.RefillKeeping([&] { ShowUser(record); });
    // What hangs on a kept field follows its text.
    const QString sex = Ed_Sex->text();
    PageControl1->SetCurrentIndex(sex.isEmpty() ? -1 : sex.toInt());
    if (ReadBirth())
        ShowAge();
    // The kept typing is still unsaved.
    FModified = true;
}

void TfrmUserEntry::btnOKClick() {
    if (!SaveUser())
        return;
    RadioAllClick();
    // A successful save relists and opens a new entry.
    btnNewClick();
}

void TfrmUserEntry::btnEnterCancelClick() {
    // Changes are dropped without asking.
    ClearModified();
    btnNewClick();
}

void TfrmUserEntry::btnDelClick() {
    const QString code = CurrentCode;
    // Nothing stored and nothing typed: just clear and relist.
    if (code.isEmpty() && !FModified) {
        btnEnterCancelClick();
        RadioAllClick();
        return;
    }
    if (MessageBox(code + " : " + Ed_Name->text() + " " +
                       "さんを削除します。\r削除すると認証できなくなります。よろしいですか？",
                   MB_OKCANCEL) != IDOK)
        return;
    // An empty code, a new entry with typing, only clears the panel after the question.
    DeleteUser(code);
}

void TfrmUserEntry::DeleteUser(const QString& code) {
    if (!code.isEmpty()) {
        // The person's unit rows, marked 削除 below, carry the removal to the units.
        if (!RemovalGoesAhead(RequestUserRemoval(code))) {
            ShowMessage("認証既コミュニケーションと接続できませんでした。\r"
                        "ユーザを削除できませんでした。");
            return;
        }
        // The rows go only after the removal request goes ahead; a failed delete still clears and
        // relists.
        if (!DeleteUserRows(code))
            ShowMessage("削除できませんでした。");
    }
    btnEnterCancelClick();
    RadioAllClick();
}

// The dialog opens on the person as the save just made stored them, never on a code typed
// before it.
void TfrmUserEntry::btnEntranceClick() {
    // A new or changed person must be saved first; mode 1 stops on Cancel.
    if ((FModified || CurrentCode.isEmpty()) && !ConfirmSaveChanges(1))
        return;
    const QString code = CurrentCode, name = Ed_Name->text();
    {
        // The screen stays disabled while the modal dialog runs and is enabled again when the
        // block ends, before the relist.
        TDisabledScope busy(this);
        EntranceSession().frmEntranceUser = new TfrmEntranceUser(window());
        // A dialog that closed itself while being built, for want of units, is not shown.
        if (!EntranceSession().frmEntranceUser->Closing())
            EntranceSession().frmEntranceUser->EditUnitsForUser(code, name);
    }
    // The list is shown in full so the person can be found and selected again.
    RadioAll->setChecked(true);
    RadioAllClick();
    LocateUser(code);
}

void TfrmUserEntry::btnImageClick() {
    // A person with a stored image has nothing to read.
    if (HasImage)
        return;
    if ((FModified || CurrentCode.isEmpty()) && !ConfirmSaveChanges(2))
        return;
    const QString code = CurrentCode, name = Ed_Name->text();
    // Reset so AfterImageRead marks an image only for this read.
    ImageReadOk = false;
    // The open dialog holds the screen disabled for its own life.
    TDisabledScope busy(this);
    if (!EntranceSession().NetworkMode) {
        OpenImageDialog(code, name);
        return;
    }
    // The communication program's PC must answer before the dialog opens.
    FLinkCheck = std::make_unique<TDisabledScope>(this);
    ShowWaitWindow(this);
    SetWaitText("ネットワーク接続を確認しています。");
    ClientSocket1->Close();
    ClientSocket1->Address = HostToIPStr(EntranceSession().RemotePCName);
    ClientSocket1->Port = TcpPort(PORT_START);
    ClientSocket1->OnConnect = [this, code, name] {
        // Moving the hold into a local keeps the screen disabled while the dialog opens, and lets
        // it go when the handler returns.
        const auto held = std::move(FLinkCheck);
        ClientSocket1->Close();
        CloseWaitWindow(nullptr);
        OpenImageDialog(code, name);
    };
    ClientSocket1->OnError = [this](const QString&) {
        ClientSocket1->Close();
        CloseWaitWindow(nullptr);
        FLinkCheck.reset();
        ShowMessage("接続できませんでした。");
    };
    ClientSocket1->Open();
}

void TfrmUserEntry::OpenImageDialog(const QString& code, const QString& name) {
    // One image dialog is kept in the session and reused while it exists.
    if (!EntranceSession().frmUserEntranceGazo)
        EntranceSession().frmUserEntranceGazo = new TfrmUserEntranceGazo(this);
    EntranceSession().frmUserEntranceGazo->RequestImageForUser(code, name);
}

void TfrmUserEntry::AfterImageRead(const QString& Code) {
    // The list is rebuilt in full and the person reloaded from storage; ImageReadOk marks the
    // image at once when this read succeeded.
    RadioAll->setChecked(true);
    RadioAllClick();
    LocateUser(Code);
    if (ImageReadOk)
        ShowImageState(true);
}

void TfrmUserEntry::btnPrintClick() {
    if (FModified && !ConfirmSaveChanges(0))
        return;
    if (!HasUsers()) {
        ShowMessage("個人情報が登録されていません。");
        return;
    }
    if (!EntranceSession().frmPrintRiyosya)
        EntranceSession().frmPrintRiyosya = new TfrmPrintRiyosya;
    EntranceSession().frmPrintRiyosya->ShowDialog(this, GetCurrentUserCode());
}

} // namespace entrance
