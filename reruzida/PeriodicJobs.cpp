/*
 * Carries out the timed work on the data and the units: it switches each unit on or off by its
 * operating hours, sends one person's image per tick to the units that still lack it, and marks an
 * expired person's unit rows for removal. ProcessTick is the entry point. It first retries the
 * waiting records, then runs the job that matches the tick, each inside RunLogged. All queries go
 * through the shared TDM1 datasets, so each job closes its dataset before it leaves, also on an
 * exception. FLastRegistrationCode carries the registration turn from tick to tick.
 */
#include "PeriodicJobs.h"

#include "AwaitedAnswers.h"
#include "DataModule1.h"
#include "ErrorLog.h"
#include "JobLine.h"
#include "RecordStore.h"

#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "db/Field.h"
#include "dbengine/Query.h"
#include "dbengine/Table.h"
#include "odbc/ODBCDSet.h"
#include "ui/WaitCursor.h"

#include <QStringList>
#include <cmath>

namespace reruzida {

namespace {

// The code of the row to take this tick: the first after `last` by code, else the first.
// Rows are read from the open dataset's "個人コード" column, in code order.
QString NextInTurn(TDataSet& result, const QString& last) {
    // Codes compare as strings. With codes A, B, C and last B the result is C. With last C no code
    // is greater, so it wraps to A. An empty last gives A, and no rows give an empty string.
    QString first;
    for (; !result.Eof(); result.Next()) {
        const QString code = result.FieldByName("個人コード")->AsString();
        if (first.isEmpty())
            first = code;
        if (code > last)
            return code;
    }
    return first;
}

// The person's stored image, read by its code.
QByteArray StoredImage(TDBQueryODBC& query, const QString& code) {
    query.Close();
    query.SQL().Assign(
        QStringList{"SELECT 認証画像 FROM M_個人情報", "WHERE 個人コード=" + QuotedStr(code)});
    query.Open();
    // A missing person gives an empty image, which the caller's size check then logs and refuses.
    const QByteArray image = query.Eof() ? QByteArray() : query.FieldByName("認証画像")->AsBytes();
    // Closed so the caller can reuse the dataset for its next query.
    query.Close();
    return image;
}

// The time of day in whole seconds.
int SecondsOfDay(TDateTime value) {
    // Multiplies the day's fraction by 86400 and rounds it, so 0.5 gives 43200. The modulo folds a
    // value rounded up to 86400 just before midnight back to 0.
    return int(std::lround((value - std::floor(value)) * 86400)) % 86400;
}

bool ShouldRun(int start, int end, int now) {
    // Equal start and end mean no limit, so the unit always runs.
    if (start == end)
        return true;
    // An end after the start is a span within one day, with both borders included; 08:00 to 18:00
    // runs at 12:00.
    if (end > start)
        return start <= now && now <= end;
    // An end before the start wraps past midnight, and the unit runs outside end..start. For 22:00
    // to 06:00 (start 79200, end 21600), 03:00 (10800) lies outside 21600..79200, so the unit
    // runs.
    return !(end <= now && now <= start);
}

} // namespace

TPeriodicJobs::TPeriodicJobs(TDM1& dm1, TJobLine& line, TAwaitedAnswers& answers,
                             TRecordStore& records)
    : FDM1(dm1), FLine(line), FAnswers(answers), FRecords(records) {}

void TPeriodicJobs::ApplyOperatingHours() {
    TTable& table = *FDM1.tblState;
    // Read once, so every unit is judged against the same instant.
    const int now = SecondsOfDay(Now());
    table.Open();
    try {
        for (; !table.Eof(); table.Next()) {
            const int unit = table.FieldByName("認証機ID")->AsInteger();
            const int start = SecondsOfDay(table.FieldByName("稼動開始")->AsDateTime());
            const int end = SecondsOfDay(table.FieldByName("稼動終了")->AsDateTime());
            const bool run = ShouldRun(start, end, now);
            // Units that IsValidUnit rejects, and units whose 作動状況 already matches, get no
            // command.
            if (!FLine.IsValidUnit(unit) || table.FieldByName("作動状況")->AsBoolean() == run)
                continue;
            // The flag follows only a command that is on its way; a dropped one is tried again.
            if (!FLine.SendCommand(unit, RunCommand, {}, run ? "1" : "0"))
                continue;
            TQuery& state = *FDM1.sqlState;
            state.Close();
            state.SQL().Assign(QStringList{run ? "UPDATE entranceState SET 作動状況=True"
                                               : "UPDATE entranceState SET 作動状況=False",
                                           "WHERE 認証機ID=" + QString::number(unit)});
            state.ExecSQL();
            state.Close();
        }
    } catch (...) {
        // The table is closed on failure too, so the next tick opens it afresh from its first row.
        table.Close();
        throw;
    }
    table.Close();
}

void TPeriodicJobs::SendPendingRegistrations() {
    // An empty filter means there is no unit to send to, so nothing is read.
    const QString filter = FLine.UnitFilter();
    if (filter.isEmpty())
        return;
    TDBQueryODBC& query = *FDM1.sqlEntrance;
    query.Close();
    query.SetReadOnly(true);
    // Candidates are persons who have a stored image and at least one unit row, among the filtered
    // units, that is neither registered, refused nor marked 削除. They come in code order.
    query.SQL().Assign(
        QStringList{"SELECT M_個人情報.個人コード, First(M_個人情報.認証画像) AS 認証画像, "
                    "Count(M_使用認証機.認証機ID) AS 未登録認証機数",
                    "FROM M_個人情報 INNER JOIN M_使用認証機 ON M_個人情報.個人コード = "
                    "M_使用認証機.個人コード",
                    "WHERE (M_使用認証機.登録=False AND M_使用認証機.登録不可=False AND "
                    "M_使用認証機.削除=False) AND (" +
                        filter + ")",
                    "GROUP BY M_個人情報.個人コード",
                    "HAVING (((First(M_個人情報.認証画像)) Is Not Null) AND "
                    "((Count(M_使用認証機.認証機ID))>0))",
                    "ORDER BY M_個人情報.個人コード"});
    query.Open();
    QString& lastCode = FLastRegistrationCode;
    const QString code = NextInTurn(query, lastCode);
    // With no candidate there is nothing to send, and the turn is left as it is.
    if (code.isEmpty()) {
        query.Close();
        return;
    }
    if (code == lastCode) {
        // Its units may still be answering the last sending: skip one tick.
        lastCode.clear();
        query.Close();
        return;
    }
    // Remembered before the image is checked, so a bad image does not hold the turn at this
    // person.
    lastCode = code;
    const QByteArray image = StoredImage(query, code);
    // A unit takes exactly the 900-byte image; another length would be refused or misread.
    // The person stays a candidate, so the line is written once until the image changes.
    if (image.size() != ImageSize) {
        // The hash stored with the code lets a later tick tell the same bad image from a changed
        // one.
        const size_t stored = qHash(image);
        QHash<QString, size_t>& logged = FBadImagesLogged;
        if (const auto found = logged.constFind(code); found == logged.cend() || *found != stored)
            ErrorLog().WriteErrorLog(
                "個人コード" + code + "の認証画像が" + QString::number(ImageSize) +
                    "バイトではないため送れません (" + QString::number(image.size()) + "バイト)",
                Now());
        logged.insert(code, stored);
        return;
    }
    // The same dataset, still read-only, now lists the person's unregistered and unremoved rows
    // among the filtered units.
    query.SQL().Assign(QStringList{"SELECT 認証機ID FROM M_使用認証機",
                                   "WHERE (個人コード=" + QuotedStr(code) + ") AND (登録=False)" +
                                       " AND (削除=False) AND (" + filter + ")"});
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const int unit = query.FieldByName("認証機ID")->AsInteger();
        // SendCommand's result is not checked here. Nothing in this job sets 登録, so the person
        // stays a candidate and is sent again on a later turn.
        if (FLine.IsValidUnit(unit))
            FLine.SendCommand(unit, ImageWriteCommand, code, ImagePrefix + image);
    }
    query.Close();
}

void TPeriodicJobs::DeleteExpiredUsers() {
    const QString filter = FLine.UnitFilter();
    if (filter.isEmpty())
        return;
    int year = 0, month = 0, day = 0;
    // The HAVING clause below compares 有効終了日 with today, written as month/day/year between #
    // signs. Because the comparison is strict, a person whose last valid day is today is kept.
    DecodeDate(Date(), year, month, day);
    TDBQueryODBC& query = *FDM1.sqlEntrance;
    query.Close();
    query.SetReadOnly(true);
    query.SQL().Assign(QStringList{
        "SELECT M_個人情報.個人コード, M_個人情報.有効終了日, Count(M_使用認証機.認証機ID) AS "
        "利用認証機数",
        "FROM M_個人情報 INNER JOIN M_使用認証機 ON M_個人情報.個人コード = "
        "M_使用認証機.個人コード",
        "WHERE (M_使用認証機.削除=False) AND (" + filter + ")",
        "GROUP BY M_個人情報.個人コード, M_個人情報.氏名, M_個人情報.有効終了日",
        "HAVING (M_個人情報.有効終了日<#" + QString::number(month) + "/" + QString::number(day) +
            "/" + QString::number(year) + "#)",
        "ORDER BY M_個人情報.個人コード"});
    query.Open();
    // Only the first expired person by code is handled per tick. Their rows, once marked 削除, drop
    // out of this query, so the next person follows on a later tick.
    const QString code = query.Eof() ? QString() : query.FieldByName("個人コード")->AsString();
    query.Close();
    if (code.isEmpty())
        return;
    // 削除 keeps the removal until the unit confirms it (TAwaitedAnswers::KeepRemoval).
    query.SetReadOnly(false);
    // The dataset is reopened editable, with these three columns as its update key.
    query.SQL().Assign(QStringList{"SELECT 個人コード, 認証機ID, 削除 FROM M_使用認証機",
                                   "WHERE (個人コード=" + QuotedStr(code) + ") AND (削除=False)" +
                                       " AND (" + filter + ")"});
    query.SetUpdateKeyColumn("個人コード; 認証機ID; 削除");
    query.SetUpdateTableName("M_使用認証機");
    query.Open();
    try {
        for (; !query.Eof(); query.Next()) {
            const int unit = query.FieldByName("認証機ID")->AsInteger();
            query.Edit();
            // The row is marked and posted before the removal goes out. It is also marked for a
            // unit that IsValidUnit rejects, and that unit gets no removal.
            query.FieldByName("削除")->SetAsBoolean(true);
            query.Post();
            if (FLine.IsValidUnit(unit))
                FAnswers.SendRemoval(unit, code);
        }
    } catch (...) {
        query.Close();
        throw;
    }
    query.Close();
}

void TPeriodicJobs::ProcessTick(int msg) {
    // Held for the whole tick, across every job below.
    const TSQLWaitAsArrow arrow;
    // Waiting records are retried before any job, on every kind of tick.
    RunLogged([this] { FRecords.RetryPendingRecords(); });
    if (msg == WM_TICK_UNITSTATE) {
        RunLogged([this] { ApplyOperatingHours(); });
    } else if (msg == WM_TICK_REGISTER) {
        RunLogged([this] { SendPendingRegistrations(); });
    } else if (msg == WM_TICK_EXPIRE) {
        // Each job has its own RunLogged, so a failed resend does not stop the expiry check from
        // running.
        RunLogged([this] { FAnswers.SendRemovalsAgain(); });
        RunLogged([this] { DeleteExpiredUsers(); });
        // An image answer held back by a storage fault may be among the records that wait.
        if (FRecords.PendingRecordCount() == 0)
            FAnswers.ReportReadsWaiting();
    }
}

void TPeriodicJobs::ReleaseTamper(int unit) {
    if (!FLine.IsValidUnit(unit))
        return;
    TQuery& query = *FDM1.sqlState;
    query.Close();
    // Only a unit whose two tamper flags are both 1 is matched; for any other unit the query is
    // empty and nothing is sent.
    query.SQL().Assign(QStringList{"SELECT タンパー開, タンパー閉 FROM entranceState",
                                   "WHERE 認証機ID=" + QString::number(unit), "AND タンパー開=1",
                                   "AND タンパー閉=1"});
    query.Open();
    try {
        // The flags are cleared only once the release is on its way to the unit.
        if (!query.Eof() && FLine.SendCommand(unit, TamperResetCommand)) {
            query.Edit();
            query.FieldByName("タンパー開")->SetAsInteger(0);
            query.FieldByName("タンパー閉")->SetAsInteger(0);
            query.Post();
        }
    } catch (...) {
        // Closed on failure as well, so the shared dataset is left closed for its next user.
        query.Close();
        throw;
    }
    query.Close();
}

} // namespace reruzida
