/*
 * Lists the rows of M_オペレーター, all of them for an administrator (rank 0) and only his own row for
 * anyone else, and edits one of them at a time in the fields below. Clicking a row presses 編集,
 * which fills the fields from that row and takes the row's read record from FReadRows as FAsRead.
 * 新規追加 clears the fields and assigns the next code. 登録 checks the input through OperatorSaveError,
 * then posts only while the stored row still matches FAsRead; a refusal reloads the list and keeps
 * the typing. One query, sqlOperator, serves every statement, so each method closes it and assigns
 * new SQL before use.
 */
#include "Form_OperatorSetup.h"

#include "OperatorRules.h"
#include "base/DateTime.h"
#include "entrance/common/EntranceSession.h"
#include "ui/ImeMode.h"
#include "ui/MaxBytes.h"
#include "ui/ShowMessage.h"
#include "ui/StatusLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace entrance {

namespace {

// Column indices of lstOperator; their order must match the header labels and the texts each item
// is built with. ColCode and ColRankNum are hidden and carry the code and numeric rank that
// btnEditClick reads.
enum TOperatorColumn { ColName, ColRank, ColNote, ColDate, ColCode, ColRankNum };

// What the list reads of an operator besides his code.
const QStringList ListedColumns{"オペレーター名", "ランク", "補足", "登録日時"};

} // namespace

TfrmOperatorSetup::TfrmOperatorSetup(QWidget* owner) : TForm(owner) {
    setWindowTitle("オペレーターの登録");
    CreateControls();
    sqlOperator.SetDatabaseName("RORazu");
    ClearFields();
    ChkPassWDChange->setChecked(false);
    // The rank choices depend on the logged-in operator; index 0 is selected until a row is
    // loaded.
    cmbRank->addItems(RankItems(EntranceSession().CurrentOperator));
    cmbRank->setCurrentIndex(0);
    // Only an administrator adds and deletes operators.
    btnNew->setEnabled(IsAdministrator());
    btnDel->setEnabled(IsAdministrator());
    LoadList();
}

TfrmOperatorSetup::~TfrmOperatorSetup() = default;

bool TfrmOperatorSetup::IsAdministrator() const {
    return EntranceSession().CurrentOperator.Rank == 0;
}

void TfrmOperatorSetup::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    lstOperator = new QTreeWidget(this);
    lstOperator->setRootIsDecorated(false);
    lstOperator->setHeaderLabels(
        {"オペレーター名", "ランク", "補　足", "登録日", "コード", "rankNum"});
    lstOperator->setColumnHidden(ColCode, true);
    lstOperator->setColumnHidden(ColRankNum, true);
    // Each column as wide as the longest text its field takes, so none is cut.
    const QFontMetrics metrics = lstOperator->fontMetrics();
    // Width for a field of a given byte length: the wider of half as many あ characters or as many
    // digits, plus 24. For 10 bytes that is max(width of 5 あ, width of 10 zeros) + 24.
    const auto widthFor = [&metrics](int bytes) {
        return std::max(metrics.horizontalAdvance(QString(bytes / 2, QChar(0x3042))),
                        metrics.horizontalAdvance(QString(bytes, '0'))) +
               24;
    };
    // Listed in ColName..ColDate order, because the loop indexes widths by column number, starting
    // from ColName = 0.
    const int widths[] = {widthFor(10), widthFor(6), widthFor(30), widthFor(10)};
    int total = 0;
    for (int col = ColName; col <= ColDate; ++col) {
        lstOperator->setColumnWidth(col, widths[col]);
        total += widths[col];
    }
    lstOperator->setMinimumSize(total + 8, 200);
    layout->addWidget(lstOperator, 1);

    pnlNowState = new QLabel(this);
    pnlNowState->setAlignment(Qt::AlignCenter);
    pnlNowState->setAutoFillBackground(true);
    layout->addWidget(pnlNowState);
    auto* fields = new QFormLayout;
    Ed_Code = new QLineEdit(this);
    Ed_Code->setVisible(false);
    Ed_Operator = new QLineEdit(this);
    SetMaxBytes(Ed_Operator, 10);
    SetImeMode(Ed_Operator, imClose);
    cmbRank = new QComboBox(this);
    Ed_SubText = new QLineEdit(this);
    SetMaxBytes(Ed_SubText, 30);
    SetImeMode(Ed_SubText, imHira);
    ChkPassWDChange = new QCheckBox("パスワードを変更する。", this);
    Ed_NewPassWD1 = new QLineEdit(this);
    Ed_NewPassWD2 = new QLineEdit(this);
    for (QLineEdit* edit : {Ed_NewPassWD1, Ed_NewPassWD2}) {
        SetMaxBytes(edit, 20);
        edit->setEchoMode(QLineEdit::Password);
    }
    fields->addRow("オペレーター名", Ed_Operator);
    fields->addRow("ランク", cmbRank);
    fields->addRow("補足", Ed_SubText);
    fields->addRow(ChkPassWDChange);
    fields->addRow("新パスワード", Ed_NewPassWD1);
    fields->addRow("入力確認", Ed_NewPassWD2);
    fields->addRow(
        new QLabel("※新パスワードと入力確認には、同じパスワードを入力して下さい。", this));
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton("登　録", this);
    btnEdit = new QPushButton("編　集", this);
    btnNew = new QPushButton("新規追加", this);
    btnDel = new QPushButton("削　除", this);
    btnCancel = new QPushButton("キャンセル", this);
    btnClose = new QPushButton("閉じる", this);
    for (QPushButton* button : {btnOK, btnEdit, btnNew, btnDel, btnCancel})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    StatusBar1 = NewStatusLine(this, "　管理者のパスワードを変更することが出来ます。");
    layout->addWidget(StatusBar1);
    EscapeButton = btnClose;

    connect(btnOK, &QPushButton::clicked, this, &TfrmOperatorSetup::btnOKClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmOperatorSetup::btnEditClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmOperatorSetup::btnNewClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmOperatorSetup::btnDelClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOperatorSetup::btnCancelClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cmbRank, &QComboBox::activated, this, &TfrmOperatorSetup::cmbRankClick);
    // FEdited records which of these the operator changes, so that a refill after a refusal can
    // keep them.
    FEdited.Watch({Ed_Operator, Ed_SubText, Ed_NewPassWD1, Ed_NewPassWD2});
    FEdited.Watch(cmbRank);
    FEdited.Watch(ChkPassWDChange);
    // In new mode 編集 is disabled, and so is the list's way to it: the typing stays.
    connect(lstOperator, &QTreeWidget::itemClicked, btnEdit, &QPushButton::click);
}

void TfrmOperatorSetup::FormShow() {
    CenterInMainArea();
    BackToFirst();
}

void TfrmOperatorSetup::BackToFirst() {
    // With an empty list, btnEditClick finds no current item and returns, leaving the fields as
    // they are.
    if (lstOperator->topLevelItemCount() > 0)
        lstOperator->setCurrentItem(lstOperator->topLevelItem(0));
    btnEditClick();
}

void TfrmOperatorSetup::LoadList() {
    // DateToStr below formats 登録日時 with this setting.
    FormatSettings().ShortDateFormat = "yyyy/mm/dd";
    lstOperator->clear();
    sqlOperator.Close();
    sqlOperator.SQL().Assign(QStringList{
        "SELECT オペレーターコード,オペレーター名,ランク,登録日時,補足", "FROM M_オペレーター",
        IsAdministrator() ? " " : "WHERE オペレーターコード=:code", "ORDER BY オペレーターコード"});
    if (!IsAdministrator())
        sqlOperator.ParamByName("code").SetAsInteger(EntranceSession().CurrentOperator.Code);
    sqlOperator.Open();
    // LoadList always ends in edit mode, so callers that need new mode set it again afterwards.
    ShowEditMode();
    // The records are rebuilt on each load, keyed by code, each holding the ListedColumns of that
    // row, so a later save compares against this load.
    FReadRows.clear();
    for (; !sqlOperator.Eof(); sqlOperator.Next()) {
        const int code = sqlOperator.FieldByName("オペレーターコード")->AsInteger();
        const int rank = sqlOperator.FieldByName("ランク")->AsInteger();
        TField* date = sqlOperator.FieldByName("登録日時");
        FReadRows.insert(code, TReadRows::CurrentOf(sqlOperator, ListedColumns));
        new QTreeWidgetItem(lstOperator,
                            {sqlOperator.FieldByName("オペレーター名")->AsString(), RankText(rank),
                             sqlOperator.FieldByName("補足")->AsString(),
                             date->IsNull() ? QString() : DateToStr(date->AsDateTime()),
                             QString::number(code), QString::number(rank)});
    }
    sqlOperator.Close();
}

int TfrmOperatorSetup::QueryNumber(const QStringList& sql) {
    sqlOperator.Close();
    sqlOperator.SQL().Assign(sql);
    sqlOperator.Open();
    // The value is the first column of the first row, the single aggregate the caller's SELECT
    // returns.
    const int value = sqlOperator.Fields().Fields(0)->AsInteger();
    sqlOperator.Close();
    return value;
}

int TfrmOperatorSetup::OperatorCount() {
    return QueryNumber({"SELECT COUNT(オペレーターコード) as コードの数", "FROM M_オペレーター"});
}

int TfrmOperatorSetup::NextOperatorCode() {
    // Codes are not reused: with stored codes 1, 2 and 5 the next code is 6.
    return QueryNumber({"SELECT MAX(オペレーターコード) as コードの最大", "FROM M_オペレーター"}) +
           1;
}

bool TfrmOperatorSetup::NameTakenByOther() {
    sqlOperator.Close();
    sqlOperator.SQL().Assign(QStringList{"SELECT オペレーターコード,オペレーター名",
                                         "FROM M_オペレーター", "WHERE (オペレーター名=:name)"});
    sqlOperator.ParamByName("name").SetAsString(Ed_Operator->text());
    sqlOperator.Open();
    bool taken = false;
    // The loop stops at the first row with a different code; a row with the same name under the
    // code in Ed_Code is the operator himself. With Ed_Code 3, a match under code 3 is not taken,
    // but one under code 4 is.
    for (; !sqlOperator.Eof() && !taken; sqlOperator.Next())
        taken = QString::number(sqlOperator.FieldByName("オペレーターコード")->AsInteger()) !=
                Ed_Code->text();
    sqlOperator.Close();
    return taken;
}

void TfrmOperatorSetup::ClearFields() {
    for (QLineEdit* edit : {Ed_Code, Ed_Operator, Ed_SubText, Ed_NewPassWD1, Ed_NewPassWD2})
        edit->clear();
}

void TfrmOperatorSetup::ShowNewMode() {
    pnlNowState->setText("新 規 追 加");
    pnlNowState->setStyleSheet("background: red; color: black;");
}

void TfrmOperatorSetup::ShowEditMode() {
    pnlNowState->setText("編 集");
    pnlNowState->setStyleSheet("background: blue; color: white;");
}

void TfrmOperatorSetup::btnEditClick() {
    QTreeWidgetItem* item = lstOperator->currentItem();
    if (!item)
        return;
    ShowEditMode();
    // The changed set is emptied before the fields are filled, so it then holds only the
    // operator's later typing.
    FEdited.Clear();
    if (IsAdministrator()) {
        btnEdit->setEnabled(true);
        btnDel->setEnabled(true);
    }
    Ed_Code->setText(item->text(ColCode));
    // value() gives an empty TReadRows when the code has no record.
    FAsRead = FReadRows.value(item->text(ColCode).toInt());
    Ed_Operator->setText(item->text(ColName));
    const QString rank = item->text(ColRankNum);
    // Anyone else's one item is his rank as stored, which an administrator may have changed
    // since the login.
    if (!IsAdministrator())
        cmbRank->setItemText(0, RankText(rank.toInt()));
    // An administrator gets rank "0" at index 0, "1" at index 1 and any other rank at index 2;
    // anyone else always gets index 0, whose text was just set to his stored rank.
    cmbRank->setCurrentIndex(IsAdministrator() ? (rank == "0" ? 0 : rank == "1" ? 1 : 2) : 0);
    Ed_SubText->setText(item->text(ColNote));
    // Back in edit mode the password may be changed again.
    ChkPassWDChange->setEnabled(true);
    ChkPassWDChange->setChecked(false);
    Ed_NewPassWD1->clear();
    Ed_NewPassWD2->clear();
    Ed_Operator->setFocus();
}

void TfrmOperatorSetup::btnNewClick() {
    // At the limit the operator stays in his current mode, and the password box is reset.
    if (OperatorCount() >= MaxOperatorCount) {
        MessageBox("オペレーターは１０人までしか登録できません。");
        ChkPassWDChange->setChecked(false);
        ChkPassWDChange->setEnabled(true);
        return;
    }
    ShowNewMode();
    btnDel->setEnabled(false);
    btnEdit->setEnabled(false);
    // A new operator must get a password, so the box is checked and locked.
    ChkPassWDChange->setChecked(true);
    ChkPassWDChange->setEnabled(false);
    ClearFields();
    FEdited.Clear();
    // An empty record means that no row is expected under the new code; a row found there is
    // refused as Taken.
    FAsRead = TReadRows();
    // The code goes into the hidden Ed_Code, which 登録 and 削除 read.
    Ed_Code->setText(QString::number(NextOperatorCode()));
    Ed_Operator->setFocus();
}

void TfrmOperatorSetup::cmbRankClick() {
    // The first operator's rank is kept at index 0 whatever is chosen.
    if (Ed_Code->text() == QString::number(FirstOperatorCode) && cmbRank->currentIndex() != 0) {
        MessageBox("最初の管理者は、ランクを変更できません。");
        cmbRank->setCurrentIndex(0);
    }
}

void TfrmOperatorSetup::btnOKClick() {
    const QString error = OperatorSaveError(Ed_Operator->text(), ChkPassWDChange->isChecked(),
                                            Ed_NewPassWD1->text(), Ed_NewPassWD2->text(),
                                            !Ed_Operator->text().isEmpty() && NameTakenByOther());
    if (!error.isEmpty()) {
        MessageBox(error);
        // When the new passwords differ, focus stays where it is.
        if (!ChkPassWDChange->isChecked() || Ed_NewPassWD1->text() == Ed_NewPassWD2->text())
            Ed_Operator->setFocus();
        return;
    }
    bool isNumber = false;
    const int typed = Ed_Code->text().toInt(&isNumber);
    try {
        // A non-numeric Ed_Code, such as an empty one, stores under the next free code.
        StoreOperator(isNumber ? typed : NextOperatorCode());
    } catch (const ERecordChanged& e) {
        // The fields keep what was typed; the list shows what is stored now. A new operator
        // whose code another terminal took meanwhile goes in under the next free one.
        MessageBox(e.Message());
        // The reload rebuilds FReadRows, so the next attempt compares against the rows as stored
        // now.
        LoadList();
        if (e.Change() == TRowChange::Changed)
            ShowListedKeepingTyping(Ed_Code->text());
        if (e.Change() == TRowChange::Taken) {
            // LoadList switched the label to edit mode, so new mode is shown again while FAsRead
            // stays empty for the fresh code.
            ShowNewMode();
            Ed_Code->setText(QString::number(NextOperatorCode()));
        }
        return;
    }
    LoadList();
    BackToFirst();
}

void TfrmOperatorSetup::ShowListedKeepingTyping(const QString& code) {
    const QList<QTreeWidgetItem*> items = lstOperator->findItems(code, Qt::MatchExactly, ColCode);
    // When no listed row has the code, the fields and FAsRead are left unchanged.
    if (items.isEmpty())
        return;
    lstOperator->setCurrentItem(items.first());
    // btnEditClick refills the fields from the selected row and sets FAsRead to its fresh record;
    // RefillKeeping keeps the text of the fields the operator changed.
    FEdited.RefillKeeping([this] { btnEditClick(); });
}

// Stores over the operator only while his row still holds what the list showed.
void TfrmOperatorSetup::StoreOperator(int code) {
    sqlOperator.Close();
    sqlOperator.SQL().Assign(
        QStringList{"SELECT オペレーターコード,オペレーター名,ランク,登録日時,補足,PassWD",
                    "FROM M_オペレーター", "WHERE オペレーターコード=:code"});
    sqlOperator.ParamByName("code").SetAsInteger(code);
    // WriteOperator runs only inside PostChecked's comparison with FAsRead; a refusal reaches
    // btnOKClick as ERecordChanged.
    PostChecked(sqlOperator, FAsRead, [&] { WriteOperator(code); });
}

void TfrmOperatorSetup::WriteOperator(int code) {
    // No row under the code means a new operator, so the row is inserted rather than edited.
    const bool isNew = sqlOperator.IsEmpty();
    if (isNew)
        sqlOperator.Insert();
    else
        sqlOperator.Edit();
    sqlOperator.FieldByName("オペレーター名")->SetAsString(Ed_Operator->text());
    sqlOperator.FieldByName("オペレーターコード")->SetAsInteger(code);
    // For a new row the logged-in operator's rank is the starting point that StoredRank works
    // from.
    const int stored = isNew ? EntranceSession().CurrentOperator.Rank
                             : sqlOperator.FieldByName("ランク")->AsInteger();
    sqlOperator.FieldByName("ランク")->SetAsInteger(
        StoredRank(cmbRank->currentIndex(), code, stored, EntranceSession().CurrentOperator));
    sqlOperator.FieldByName("補足")->SetAsString(Ed_SubText->text());
    // The registration date is set only on insert; an edit keeps the stored one.
    if (isNew)
        sqlOperator.FieldByName("登録日時")->SetAsDateTime(Date());
    // Without the box checked, PassWD keeps its stored value.
    if (ChkPassWDChange->isChecked())
        sqlOperator.FieldByName("PassWD")->SetAsString(Ed_NewPassWD1->text());
    sqlOperator.Post();
}

void TfrmOperatorSetup::btnDelClick() {
    if (Ed_Code->text() == QString::number(FirstOperatorCode)) {
        MessageBox("最初に登録されている管理者は削除できません。");
        return;
    }
    bool isNumber = false;
    const int code = Ed_Code->text().toInt(&isNumber);
    // A non-numeric code, or a caller who is not an administrator, returns without a message.
    if (!isNumber || !IsAdministrator())
        return;
    if (MessageBox(Ed_Operator->text() + "を削除します。よろしいですか？", MB_OKCANCEL) != IDOK)
        return;
    sqlOperator.Close();
    sqlOperator.SQL().Assign(
        QStringList{"DELETE * FROM M_オペレーター", "WHERE オペレーターコード=:code"});
    sqlOperator.ParamByName("code").SetAsInteger(code);
    sqlOperator.ExecSQL();
    // After the delete the list is reloaded and the first row is shown again.
    LoadList();
    BackToFirst();
}

void TfrmOperatorSetup::btnCancelClick() {
    // The fields are cleared, then refilled from the first row, which also leaves new mode.
    ClearFields();
    BackToFirst();
}

// Enter on the password box goes on to the password fields when they are to be stored, past
// them to 登録 when they are not.
void TfrmOperatorSetup::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == ChkPassWDChange) {
        // The cast gives both branches the same type, QWidget*, for the conditional.
        QWidget* next = ChkPassWDChange->isChecked() ? static_cast<QWidget*>(Ed_NewPassWD1) : btnOK;
        next->setFocus(Qt::TabFocusReason);
        return;
    }
    TForm::keyPressEvent(event);
}

void TfrmOperatorSetup::FormClose(TCloseAction& action) {
    // The shared query is closed, and caFree deletes the form.
    sqlOperator.Close();
    action = caFree;
}

} // namespace entrance
