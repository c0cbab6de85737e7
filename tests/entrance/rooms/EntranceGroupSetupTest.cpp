/*
 * Tests for the room setup screen, driven through its grids, buttons and modal dialogs. The first
 * test calls MoveGridUnit directly on two grids to check how the selected unit row moves between
 * the free list and the room list. The fixture then adds three units and opens the screen as an
 * MDI child. A TOnModal callback works inside each room dialog while it is shown, and
 * TMessageAnswers records every message text and supplies scripted Cancel answers. Results are
 * checked both in the room table, read through Rooms(), and in the screen's own GroupGrid.
 */
#include "components/grids/MOStringGrid.h"
#include "entrance/common/EntranceSession.h"
#include "entrance/rooms/Form_EntranceGroupSetup.h"
#include "entrance/rooms/Form_EntranceGroupSetup_Sub0.h"
#include "tests/entrance/ScreenFixture.h"

#include <QLineEdit>
#include <QPushButton>

using namespace entrance;

// Units move between the free grid and the room grid; each keeps at least one row.
TEST(RoomDialogRules, MovesUnitsBetweenGrids) {
    // Both grids are set up alike, and row 0 is a header, so Cols(0) always starts with an empty
    // string.
    TMOStringGrid free, room;
    SetUpUnitGrid(&free);
    SetUpUnitGrid(&room);
    free.SetRowCount(4);
    free.SetRows(1, {"1", "正面玄関"});
    free.SetRows(2, {"2", "通用口"});
    free.SetRows(3, {"5", "倉庫"});
    // Row 2 holds unit "2", so moving it leaves units 1 and 5 in the free grid in their order. The
    // room grid's blank row is filled rather than a new row appended.
    free.SetRow(2);
    MoveGridUnit(&free, &room);
    EXPECT_EQ(free.Cols(0), (QStringList{"", "1", "5"}));
    EXPECT_EQ(room.Cols(0), (QStringList{"", "2"}));
    // After each move the remaining row shifts up, so selecting row 1 twice moves "1" and then
    // "5". The room grid appends them in the order they were moved.
    free.SetRow(1);
    MoveGridUnit(&free, &room);
    free.SetRow(1);
    MoveGridUnit(&free, &room);
    // With every unit moved out, the free grid shrinks to the header plus one blank row, never to
    // zero data rows.
    EXPECT_EQ(free.RowCount(), 2);
    EXPECT_EQ(free.Rows(1), (QStringList{"", ""}));
    EXPECT_EQ(room.Cols(1), (QStringList{"", "通用口", "正面玄関", "倉庫"}));
    MoveGridUnit(&free, &room); // an empty source moves nothing
    // Header plus three units; the move from the empty source added nothing.
    EXPECT_EQ(room.RowCount(), 4);
    room.SetRow(2);
    // The returning unit fills the free grid's blank row, and the room keeps 2 and 5.
    MoveGridUnit(&room, &free);
    EXPECT_EQ(free.Rows(1), (QStringList{"1", "正面玄関"}));
    EXPECT_EQ(room.Cols(0), (QStringList{"", "2", "5"}));
}

namespace {

// Three units and no rooms. The session pointer is checked before delete because it may already be
// null when the screen did not open.
struct RoomScreen : ScreenFixture {
    RoomScreen() {
        AddUnit(1, "正面玄関");
        AddUnit(2, "通用口");
        AddUnit(3, "倉庫");
    }
    ~RoomScreen() override {
        if (EntranceSession().frmEntranceGroupSetup)
            delete EntranceSession().frmEntranceGroupSetup.data();
    }
    TfrmEntranceGroupSetup* Open() { return OpenMdiChild(EntranceSession().frmEntranceGroupSetup); }
    QStringList Rooms() {
        // Each room row reads "code:unit ID:name", ordered by code and then by unit ID.
        return Column("SELECT 認証機グループコード || ':' || 認証機ID || ':' || 認証機グループ名 "
                      "FROM M_認証機グループ ORDER BY 認証機グループコード, 認証機ID");
    }
};

} // namespace

TEST_F(RoomScreen, AddsARoomUnderTheSmallestFreeCode) {
    // Codes 1 and 3 are taken and units 1 and 2 are in rooms. This leaves code 2 as the smallest
    // free code and unit 3 as the only free unit.
    Run("INSERT INTO M_認証機グループ VALUES (1, 1, '事務室'), (3, 2, '会議室')");
    TfrmEntranceGroupSetup* form = Open();
    ASSERT_TRUE(form);
    // mid(1) drops the header; room names are listed in code order.
    EXPECT_EQ(form->GroupGrid->Cols(0).mid(1), (QStringList{"事務室", "会議室"}));
    form->grab().save(TestOutputFolder() + "/TfrmEntranceGroupSetup.png");
    QStringList seen;
    {
        const TOnModal<TfrmEntranceGroupSetup_Sub0> drive([&](TfrmEntranceGroupSetup_Sub0* dialog) {
            seen = QStringList{dialog->windowTitle(), dialog->Ed_Code->text()} +
                   dialog->EntGrid->Cols(0);
            TMessageAnswers answers;
            dialog->btnInsert->click();
            // A name made only of a full-width space is refused as empty.
            dialog->Ed_Name->setText("　");
            dialog->btnOK->click();
            EXPECT_EQ(answers.Texts, QStringList{"部屋名を入力して下さい。"});
            // A leading half-width space is kept, as the stored " 倉庫室" shows.
            dialog->Ed_Name->setText(" 倉庫室");
            dialog->grab().save(TestOutputFolder() + "/TfrmEntranceGroupSetup_Sub0.png");
            dialog->btnOK->click();
        });
        form->btnAddNew->click();
    }
    // The dialog offers code 2, and its EntGrid lists only unit 3 under the header.
    EXPECT_EQ(seen, (QStringList{"部屋の追加", "2", "", "3"}));
    EXPECT_EQ(Rooms(), (QStringList{"1:1:事務室", "2:3: 倉庫室", "3:2:会議室"}));
    EXPECT_EQ(form->GroupGrid->Cols(0).mid(1), (QStringList{"事務室", " 倉庫室", "会議室"}));

    TMessageAnswers answers;
    // All three units are now in rooms, so adding is refused before any dialog opens.
    form->btnAddNew->click();
    EXPECT_EQ(answers.Texts, QStringList{"全ての認証機は部屋に登録されています。"});
}

// A room emptied of its units and confirmed is deleted; Cancel keeps the dialog open.
TEST_F(RoomScreen, EmptiedRoomIsDeleted) {
    // Room 1 holds units 1 and 2, and room 2 holds unit 3.
    Run("INSERT INTO M_認証機グループ VALUES (1, 1, '事務室'), (1, 2, '事務室'), (2, 3, '倉庫')");
    TfrmEntranceGroupSetup* form = Open();
    form->GroupGrid->SetRow(1);
    QStringList seen;
    bool stayedOpen = false;
    {
        const TOnModal<TfrmEntranceGroupSetup_Sub0> drive([&](TfrmEntranceGroupSetup_Sub0* dialog) {
            seen = QStringList{dialog->windowTitle(), dialog->Ed_Name->text()} +
                   dialog->GroupGrid->Cols(0);
            // The dialog's GroupGrid lists the room's units. Two Delete clicks move both units
            // out, leaving the room empty.
            dialog->btnDelete->click();
            dialog->btnDelete->click();
            TMessageAnswers answers;
            // The first confirmation is answered Cancel, so the dialog stays open. The second OK
            // is accepted, which is why the question appears twice.
            answers.Cancels = {true};
            dialog->btnOK->click();
            stayedOpen = dialog->isVisible();
            dialog->btnOK->click();
            EXPECT_EQ(answers.Texts, QStringList(2, "認証機が登録されていません。削除しますか？"));
        });
        form->btnEdit->click();
    }
    EXPECT_EQ(seen, (QStringList{"部屋の編集", "事務室", "", "1", "2"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Rooms(), QStringList{"2:3:倉庫"});
    EXPECT_EQ(form->GroupGrid->Cols(0).mid(1), (QStringList{"倉庫"}));

    TMessageAnswers answers;
    form->GroupGrid->SetRow(1);
    // Deleting from the list asks with the room's name. With no room left, Edit reports that no
    // room is selected.
    form->btnDelete->click();
    EXPECT_EQ(answers.Texts, QStringList{"倉庫を削除しますか？"});
    EXPECT_TRUE(Rooms().isEmpty());
    form->btnEdit->click();
    EXPECT_EQ(answers.Texts.last(), "部屋が選択されていません。");
}

TEST_F(RoomScreen, NotOpenedWithoutUnits) {
    // With the unit table emptied the screen does not open: Open returns null after the message.
    RunAll({"DELETE FROM entranceState"}, true);
    TMessageAnswers answers;
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(answers.Texts, QStringList{"認証機が登録されていません。"});
}
