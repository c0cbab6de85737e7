#include "RecordStore.h"

#include "AwaitedAnswers.h"
#include "DataCreate.h"
#include "DataModule1.h"
#include "ErrorLog.h"
#include "JobLine.h"

#include "base/DateTime.h"
#include "base/Files.h"
#include "base/Stream.h"
#include "base/SysUtils.h"
#include "db/Field.h"
#include "dbengine/Query.h"
#include "dbengine/Table.h"
#include "odbc/ODBCCall.h"
#include "odbc/ODBCDSet.h"
#include "storage/Connection.h"
#include "ui/WaitCursor.h"

#include <QStringList>
#include <functional>
#include <utility>

namespace reruzida {

namespace {

// A log record that fails for another reason than storage is tried this many times before it
// goes to the log.
constexpr int MaxAttempts = 10;
// A log row waits for another program's lock on the month table only LogLockWaitMs at a
// time, and a record held by the lock is tried again RetryIntervalMs later: the window thread
// serves the screens and the requests meanwhile, and the record is on disk.
constexpr uint32_t RetryIntervalMs = 2000;
constexpr int LogLockWaitMs = 250;
// The longest pause between tries of a record held by any other storage fault.
constexpr uint32_t LongestPauseMs = 60000;
// Records held back this long by another program's lock get a line in the error log.
constexpr uint32_t LockReportMs = 60000;

QString Person(const QByteArray& field) {
    return CodeFromField(field.left(CodeFieldSize));
}

QString Digits2(int value) {
    return QString::number(value).rightJustified(LogDigitsSize, '0');
}

QString LogTableOf(const TLogRecord& log) {
    return "ENTRANCE_LOG" + QString::number(log.Year) + "_" + Digits2(log.Month);
}

// The unit's newest rows in the month table, at most `count`, the oldest of them first, each as
// the 24 bytes of its log record: all that a row holds of its record but its number.
QList<QByteArray> NewestLogRows(TQuery& query, int unit, const QString& table, qsizetype count) {
    query.Close();
    query.SQL().Assign(
        QStringList{"SELECT 個人コード, 操作種別, 操作日時, エラー種別 FROM " + table,
                    "WHERE 認証機ID=" + QString::number(unit),
                    "ORDER BY autoNum DESC LIMIT " + QString::number(count)});
    query.Open();
    QList<QByteArray> rows;
    for (; !query.Eof(); query.Next()) {
        TLogRecord log;
        const qint64 seconds = WholeSeconds(query.FieldByName("操作日時")->AsDateTime());
        DecodeDate(TDateTime(seconds / SecondsPerDay), log.Year, log.Month, log.Day);
        log.Hour = int(seconds % SecondsPerDay / 3600);
        log.Minute = int(seconds % 3600 / 60);
        log.Second = int(seconds % 60);
        log.Code = query.FieldByName("個人コード")->AsString();
        log.Operation = query.FieldByName("操作種別")->AsInteger();
        log.Result = query.FieldByName("エラー種別")->AsInteger();
        rows.prepend(log.Bytes());
    }
    query.Close();
    return rows;
}

void EnsurePerson(TDBQueryODBC& query, const QString& code) {
    query.Close();
    query.SetReadOnly(false);
    query.SQL().Assign(
        QStringList{"SELECT 個人コード FROM M_個人情報", "WHERE 個人コード=" + QuotedStr(code)});
    query.SetUpdateKeyColumn("個人コード");
    query.SetUpdateTableName("M_個人情報");
    query.Open();
    if (query.Eof()) {
        query.Append();
        query.FieldByName("個人コード")->SetAsString(code);
        query.Post();
    }
    query.Close();
}

// The person's rows for the unit, only those meeting `condition` when one is given.
void DeleteUnitRow(TDBQueryODBC& query, int unit, const QString& code,
                   const QString& condition = {}) {
    query.Close();
    query.SetReadOnly(true);
    query.SQL().Assign(QStringList{"DELETE * FROM M_使用認証機",
                                   "WHERE 個人コード=" + QuotedStr(code) +
                                       " AND 認証機ID=" + QString::number(unit) +
                                       (condition.isEmpty() ? "" : " AND " + condition)});
    query.ExecSQL();
    query.Close();
}

void SetTamper(TQuery& query, int unit, int result) {
    query.Close();
    query.SQL().Assign(QStringList{result != 0
                                       ? "UPDATE entranceState SET タンパー開=1, タンパー閉=1"
                                       : "UPDATE entranceState SET タンパー開=1, タンパー閉=0",
                                   "WHERE 認証機ID=" + QString::number(unit)});
    query.ExecSQL();
    query.Close();
}

// Stores the image in M_個人情報 in one transaction, rolled back when that fails.
void StoreImage(TDBQueryODBC& gazo, const QString& code, const QByteArray& image) {
    gazo.Close();
    gazo.SetTransaction(true);
    try {
        gazo.SQL().Assign(QStringList{"SELECT 個人コード, 認証画像, ユーザーレベル FROM M_個人情報",
                                      "WHERE 個人コード=" + QuotedStr(code)});
        gazo.SetUpdateKeyColumn("個人コード");
        gazo.SetUpdateTableName("M_個人情報");
        gazo.Open();
        if (gazo.Eof()) {
            gazo.Append();
            gazo.FieldByName("個人コード")->SetAsString(code);
        } else {
            gazo.Edit();
        }
        TMemoryStream source(image);
        gazo.CreateBlobStream(gazo.FieldByName("認証画像"), bmWrite)->CopyFrom(source, 0);
        gazo.Post();
        gazo.Commit();
    } catch (const Exception&) {
        try {
            gazo.Rollback();
        } catch (const Exception&) {
            // The connection is gone, and the transaction with it.
        }
        gazo.SetTransaction(false);
        gazo.Close();
        throw;
    }
    gazo.SetTransaction(false);
    gazo.Close();
}

// Runs `act` on the person's rows for the unit in M_使用認証機 that meet `condition` (the
// columns given are also the update key), when there is one; the dataset is closed afterwards
// in every case.
void OnUnitRow(TDBQueryODBC& query, int unit, const QString& code, const QString& columns,
               const QString& condition, const std::function<void(TDBQueryODBC&)>& act) {
    query.Close();
    query.SetReadOnly(false);
    query.SQL().Assign(QStringList{"SELECT " + columns + " FROM M_使用認証機",
                                   "WHERE 個人コード=" + QuotedStr(code) + " AND 認証機ID=" +
                                       QString::number(unit) + " AND " + condition});
    query.SetUpdateKeyColumn(QString(columns).replace(", ", "; "));
    query.SetUpdateTableName("M_使用認証機");
    try {
        query.Open();
        if (!query.Eof())
            act(query);
    } catch (...) {
        query.Close();
        throw;
    }
    query.Close();
}

void LogRecordError(const Exception& e, const TRecvDataClass& record, const QString& note = {}) {
    ErrorLog().WriteErrorLog(e.Message() + " / " + record.Text() + note, Now());
}

// An enrolment whose image read the send queue did not take: it is full, or the line is closed.
class EReadNotQueued : public Exception {
public:
    using Exception::Exception;
};

// A failure the data files or the database gave: it lasts only as long as its cause (a full
// disk, a read-only or damaged file, a lock), so the record waits for it.
bool IsStorageFault(const Exception& e) {
    return dynamic_cast<const EDatabaseError*>(&e) || dynamic_cast<const EODBCError*>(&e);
}

// Another program's lock, which it lets go soon: on the table files, or on the database
// through its driver, which gives up waiting for it with a time-out.
bool IsLock(const Exception& e) {
    const auto* sql = dynamic_cast<const ESqlError*>(&e);
    const auto* odbc = dynamic_cast<const EODBCError*>(&e);
    return (sql && sql->Locked()) || (odbc && odbc->SQLState() == "HYT00");
}

} // namespace

TRecordStore::TRecordStore(TDM1& dm1, TDMCreate& dmCreate, TJobLine& line, TAwaitedAnswers& answers)
    : FDM1(dm1), FDMCreate(dmCreate), FLine(line), FAnswers(answers) {}

void TRecordStore::EnsureLogTable(const QString& yyyy, const QString& mm) {
    const QString name = "ENTRANCE_LOG" + yyyy + "_" + mm;
    QSet<QString>& known = FKnownLogTables;
    // The table's database is the data folder, set by the module's start.
    TTable& table = *FDMCreate.tblNyuTaiLog;
    if (known.contains(name) && FileExists(table.DatabaseName() + "/" + name + ".DB"))
        return;
    table.Close();
    table.SetTableName(name + ".DB");
    if (table.Exists()) {
        known.insert(name);
        return;
    }
    table.FieldDefs().Clear();
    table.FieldDefs().Add("autoNum", ftAutoInc, 0, false);
    table.FieldDefs().Add("個人コード", ftString, 10, false);
    table.FieldDefs().Add("操作種別", ftSmallint, 0, false);
    table.FieldDefs().Add("操作日時", ftDateTime, 0, false);
    table.FieldDefs().Add("エラー種別", ftSmallint, 0, false);
    table.FieldDefs().Add("認証機ID", ftSmallint, 0, false);
    table.IndexDefs().Clear();
    table.IndexDefs().Add("", "autoNum", ixPrimary);
    table.IndexDefs().Add("操作日時", "操作日時", 0);
    table.CreateTable();
    known.insert(name);
}

// A record read back at a start may have been stored just before the program ended. Records
// are stored in turn, each once the one before it is marked done, so those stored then are the
// first ones read back, and a unit's among them are its newest rows in their table: the record
// was stored when its unit's newest rows are it and then none or some of its unit's next
// records read back, in order. (A unit's resends never get here: the protocol thread
// acknowledges them and keeps them no more.) A row holds nothing of its record but these fields,
// so an equal event (same unit, person, operation, second and result) stored as its unit's
// newest row just before this record cannot be told from it: only a unit clock that stood still
// or went back makes one, and the error log names the record taken for stored.
bool TRecordStore::IsStoredAlready(const TRecvDataClass& record, const TLogRecord& log) {
    const QString table = LogTableOf(log);
    QList<QByteArray> run{log.Bytes()};
    for (const TPendingRecord& pending : FPendingRecords) {
        const TRecvDataClass& later = pending.Record;
        if (!later.ReadBack || later.JournalNumber <= record.JournalNumber ||
            later.UnitId != record.UnitId || later.Command != LogReadReply)
            continue;
        try {
            const TLogRecord next = TLogRecord::Parse(later.Parameters());
            if (next.WritesLogRow() && LogTableOf(next) == table)
                run << next.Bytes();
        } catch (const Exception&) {
            // Never stored: it fails when its turn comes.
        }
    }
    const QList<QByteArray> rows = NewestLogRows(*FDM1.sqlLog, record.UnitId, table, run.size());
    for (qsizetype stored = 1; stored <= rows.size(); ++stored)
        if (rows.mid(rows.size() - stored) == run.first(stored))
            return true;
    return false;
}

// The record that may have been stored before the program ended is looked for first, and so is
// each record read back after one found stored, until one was not.
void TRecordStore::InsertLog(const TRecvDataClass& record, const TLogRecord& log) {
    const QString yyyy = QString::number(log.Year), mm = Digits2(log.Month);
    EnsureLogTable(yyyy, mm);
    if ((record.MayBeStored || (record.ReadBack && FStoredReadBack)) &&
        IsStoredAlready(record, log)) {
        FStoredReadBack = true;
        ErrorLog().WriteErrorLog(
            "終了前に保存済みの記録のため、保存しませんでした: " + record.Text(), Now());
        return;
    }
    FStoredReadBack = false;
    TQuery& query = *FDM1.sqlLog;
    query.Close();
    query.SQL().Assign(
        QStringList{"insert into ENTRANCE_LOG" + yyyy + "_" + mm + "(",
                    "個人コード, 操作種別, 操作日時, エラー種別, 認証機ID)", "Values",
                    "(" + QuotedStr(log.Code) + "," + Digits2(log.Operation) + "," + "'" + mm +
                        "/" + Digits2(log.Day) + "/" + yyyy + ", " + Digits2(log.Hour) + ":" +
                        Digits2(log.Minute) + ":" + Digits2(log.Second) + "'" + "," +
                        Digits2(log.Result) + "," + QString::number(record.UnitId) + ")"});
    try {
        query.ExecSQL();
    } catch (...) {
        FKnownLogTables.remove("ENTRANCE_LOG" + yyyy + "_" + mm);
        throw;
    }
}

// The answering unit's row registered, every other row of the person unregistered with the
// image queued for its unit. Rows marked 削除 stay so: their units get no image, and the
// answering unit, should its row be one, is sent the removal again.
void TRecordStore::SpreadImage(int unit, const QString& code, const QByteArray& image) {
    TDBQueryODBC& query = *FDM1.sqlEntrance;
    query.Close();
    query.SetReadOnly(false);
    query.SQL().Assign(
        QStringList{"SELECT * FROM M_使用認証機", "WHERE 個人コード=" + QuotedStr(code)});
    query.SetUpdateKeyColumn("個人コード; 認証機ID; 登録; 削除");
    query.SetUpdateTableName("M_使用認証機");
    query.Open();
    bool ownRow = false, removing = false;
    for (; !query.Eof(); query.Next()) {
        const int rowUnit = query.FieldByName("認証機ID")->AsInteger();
        if (query.FieldByName("削除")->AsBoolean()) {
            removing = removing || rowUnit == unit;
            continue;
        }
        query.Edit();
        query.FieldByName("登録")->SetAsBoolean(rowUnit == unit);
        query.FieldByName("削除")->SetAsBoolean(false);
        query.FieldByName("登録不可")->SetAsBoolean(false);
        if (rowUnit == unit)
            ownRow = true;
        else
            FLine.SendCommand(rowUnit, ImageWriteCommand, code, ImagePrefix + image);
        query.Post();
    }
    if (!ownRow && !removing) {
        query.Append();
        query.FieldByName("個人コード")->SetAsString(code);
        query.FieldByName("認証機ID")->SetAsInteger(unit);
        query.FieldByName("登録")->SetAsBoolean(true);
        query.FieldByName("削除")->SetAsBoolean(false);
        query.FieldByName("登録不可")->SetAsBoolean(false);
        query.Post();
    }
    query.Close();
    if (removing && !ownRow)
        FAnswers.SendPendingRemovals(unit);
}

// The oldest waiting record could not be stored: the operator learns it once per fault.
// Another program's lock is part of the day's work: it is shown, and logged only once it has
// held the records back for LockReportMs.
void TRecordStore::NoteStoreFault(const Exception& e, const TRecvDataClass& record, bool locked) {
    TStoreFault& fault = FStoreFault;
    if (fault.Reason.isEmpty())
        fault.Since = GetTickCount();
    const bool known = fault.Reason == e.Message();
    fault.Reason = e.Message();
    const QString waiting = "記録" + QString::number(FPendingRecords.size()) + "件";
    if (locked) {
        if (!fault.Logged && GetTickCount() - fault.Since > LockReportMs) {
            fault.Logged = true;
            LogRecordError(e, record,
                           " / 他のプログラムのロックのため" + waiting +
                               "を1分以上保存できずにいます");
        }
        return;
    }
    if (known)
        return;
    fault.Logged = true;
    LogRecordError(e, record, " / " + waiting + "を保存できるまで保留します");
}

// The fault has cleared and nothing waits any more.
void TRecordStore::EndStoreFault() {
    TStoreFault& fault = FStoreFault;
    if (fault.Logged)
        ErrorLog().WriteErrorLog(
            "保留していた記録" + QString::number(fault.Held) + "件を保存しました", Now());
    fault = TStoreFault();
}

// One try of the oldest waiting record. A log record or an image answer that meets a storage
// fault is the only copy there is: it stays first, however long the fault lasts, and is tried again
// after a pause that grows up to LongestPauseMs (RetryIntervalMs for a lock, which another program
// lets go soon), so the window thread is seldom held meanwhile. Other failures of a log record are
// tried MaxAttempts times, those of other records once.
TRecordStore::TPendingOutcome TRecordStore::TryPendingRecord(TPendingRecord& pending,
                                                             bool lastTry) {
    const TRecvDataClass& record = pending.Record;
    const bool log = record.Command == LogReadReply;
    try {
        return HandleRecord(record) ? TPendingOutcome::Done : TPendingOutcome::Held;
    } catch (const ERecordRejected& e) {
        LogRecordError(e, record);
        return TPendingOutcome::Done;
    } catch (const Exception& e) {
        const bool locked = IsLock(e);
        if ((log || record.Command == ImageReadReply) && IsStorageFault(e)) {
            NoteStoreFault(e, record, locked);
            pending.TriedAt = GetTickCount();
            pending.WaitMs = locked ? RetryIntervalMs : pending.PauseMs;
            if (!locked)
                pending.PauseMs = std::min(pending.PauseMs * 2, LongestPauseMs);
            if (!lastTry)
                return TPendingOutcome::Retry;
            LogRecordError(e, record,
                           " / 次回の起動時に保存します (" +
                               QString::number(FPendingRecords.size()) + "件)");
            return TPendingOutcome::KeptForNextStart;
        }
        if (!lastTry && log && ++pending.Attempts < MaxAttempts)
            return TPendingOutcome::Retry;
        // The program ends with the line closed: the file keeps the enrolment, and the next
        // start reads the image.
        if (lastTry && dynamic_cast<const EReadNotQueued*>(&e))
            return TPendingOutcome::Held;
        LogRecordError(e, record);
        return TPendingOutcome::Done;
    }
}

// A record kept in the received-records file is stored only while the file can take its mark:
// stored without one, it would be stored again at the next start. The first mark that could
// not be written stops the storing until the file is written again whole; the error log says
// so once, and once again when storing resumes.
bool TRecordStore::FileTakesMarks(const TRecvDataClass& record) {
    if (record.JournalNumber == 0)
        return true;
    if (!FLine.Driver.Received.Markable()) {
        MarksRefused();
        return false;
    }
    if (std::exchange(FMarksRefused, false))
        ErrorLog().WriteErrorLog("受信記録ファイルを書き直せたため、記録の保存を再開しました",
                                 Now());
    return true;
}

void TRecordStore::MarksRefused() {
    if (!std::exchange(FMarksRefused, true))
        ErrorLog().WriteErrorLog("受信記録ファイルに処理済みの印を書き込めないため、書き直せるまで"
                                 "記録の保存を止めます: " +
                                     FLine.Driver.Received.JournalError(),
                                 Now());
}

// Handles the waiting records in order. A record that could not be stored stays first and
// holds the others back (TryPendingRecord), and so does one whose mark the received-records
// file could not take (FileTakesMarks). On the last try a storage fault leaves the records to
// the next start, which reads them back from the file.
void TRecordStore::DrainPendingRecords(bool lastTry) {
    auto& pending = FPendingRecords;
    TStoreFault& fault = FStoreFault;
    if (!lastTry && !pending.empty() &&
        GetTickCount() - pending.front().TriedAt < pending.front().WaitMs)
        return;
    while (!pending.empty()) {
        TPendingRecord& next = pending.front();
        if (!FileTakesMarks(next.Record)) {
            if (lastTry) {
                pending.clear();
                fault = TStoreFault();
                return;
            }
            next.TriedAt = GetTickCount();
            next.WaitMs = RetryIntervalMs;
            return;
        }
        const TPendingOutcome outcome = TryPendingRecord(next, lastTry);
        if (outcome == TPendingOutcome::Retry)
            return;
        if (outcome == TPendingOutcome::KeptForNextStart) {
            pending.clear();
            fault = TStoreFault();
            return;
        }
        const bool marked = outcome == TPendingOutcome::Held ? FLine.Driver.RecordHeld(next.Record)
                                                             : FLine.Driver.RecordDone(next.Record);
        pending.pop_front();
        if (!marked)
            MarksRefused();
        if (!fault.Reason.isEmpty())
            ++fault.Held;
    }
    if (!fault.Reason.isEmpty())
        EndStoreFault();
}

// Puts a record read from the driver behind the waiting ones.
void TRecordStore::Enqueue(const TRecvDataClass& record) {
    FPendingRecords.push_back({.Record = record});
}

// A unit that took the image of a person it is not to hold (the row unticked or the person
// deleted while the image was on its way) is sent the removal.
void TRecordStore::MarkUnitUserRegistered(int unit, const QString& code, bool refused) {
    bool wanted = false;
    OnUnitRow(*FDM1.sqlEntrance, unit, code, "個人コード, 認証機ID, 登録, 削除, 登録不可",
              UnitRowInUse, [&](TDBQueryODBC& query) {
                  query.Edit();
                  query.FieldByName("登録")->SetAsBoolean(true);
                  query.FieldByName("削除")->SetAsBoolean(false);
                  query.FieldByName("登録不可")->SetAsBoolean(refused);
                  query.Post();
                  wanted = true;
              });
    if (wanted || refused)
        return;
    FAnswers.KeepRemoval(unit, code);
    FAnswers.SendPendingRemovals(unit);
}

// The rows marked 削除 go; a row ticked again meanwhile stays and, the unit no longer holding
// the person, is sent the image again.
void TRecordStore::RemoveUnitUser(int unit, const QString& code) {
    if (code.isEmpty())
        return;
    DeleteUnitRow(*FDM1.sqlEntrance, unit, code, "削除=True");
    OnUnitRow(*FDM1.sqlEntrance, unit, code, "個人コード, 認証機ID, 登録, 削除", UnitRowInUse,
              [](TDBQueryODBC& query) {
                  query.Edit();
                  query.FieldByName("登録")->SetAsBoolean(false);
                  query.Post();
              });
}

// The read is answered: the enrolments that waited for it are done, and whoever asked gets
// `stored`, the person whose image was stored (empty: the unit does not hold the person).
void TRecordStore::AnswerImageRead(int unit, const QString& code, const QString& stored) {
    const TImageRead read = FAnswers.TakeImageRead(unit, code);
    for (const TRecvDataClass& enrolment : read.Enrolments)
        if (!FLine.Driver.RecordDone(enrolment))
            MarksRefused();
    SendImageAnswer(stored, read);
}

// The read an answer belongs to is taken off the list only once the answer is stored, so an
// answer that waits for a retry still reaches whoever asked. An answer that cannot be stored
// leaves the read to go again when its unit is found.
void TRecordStore::StoreReadImage(int unit, const TRecvDataClass& record) {
    const QByteArray parameters = record.Parameters();
    const QString code = Person(parameters);
    if (parameters.mid(ImageStatusOffset, ImageStatusSize) == QByteArray(ImageStatusSize, '\0')) {
        AnswerImageRead(unit, code, {});
        return;
    }
    const TImageRead read = FAnswers.ImageReadFor(unit, code);
    const QByteArray image = parameters.mid(ImageOffset, ImageSize);
    if (read.Code.isEmpty() || image.size() != ImageSize)
        throw ERecordRejected(read.Code.isEmpty() ? "認証画像に個人コードがありません"
                                                  : "認証画像が900バイトありません");
    StoreImage(*FDM1.sqlGazo, read.Code, image);
    SpreadImage(unit, read.Code, image);
    AnswerImageRead(unit, code, read.Code);
}

bool TRecordStore::StoreUnitLog(int unit, const TRecvDataClass& record) {
    const TLogRecord log = TLogRecord::Parse(record.Parameters());
    const int operation = log.Operation;
    if ((operation == OpEnrolled || operation == OpRemovedAtUnit) && log.Result != 1)
        return true;
    if (operation == OpEnrolled) {
        EnsurePerson(*FDM1.sqlEntrance, log.Code);
        // Without the read the image never reaches the database: the record waits instead,
        // and once the read is on its way, until its answer is stored.
        if (!FAnswers.ReadEnrolledImage(unit, log.Code, record))
            throw EReadNotQueued("認証機" + QString::number(unit) + "へ画像の読み出しを送れません");
        return false;
    }
    if (operation == OpRemovedAtUnit) {
        DeleteUnitRow(*FDM1.sqlEntrance, unit, log.Code);
    } else if (log.WritesLogRow()) {
        const SqlBusyTimeoutScope briefly(FDM1.sqlLog->Connection(), LogLockWaitMs);
        InsertLog(record, log);
    } else if (operation == OpTamper) {
        SetTamper(*FDM1.sqlState, unit, log.Result);
    }
    return true;
}

bool TRecordStore::HandleRecord(const TRecvDataClass& record) {
    const TSQLWaitAsArrow arrow;
    const int unit = record.UnitId;
    if (!IsUnitId(unit))
        throw ERecordRejected("認証機IDが不正です: " + QString::number(unit));
    const QByteArray parameters = record.Parameters();
    if (record.Command == ImageReadReply) {
        StoreReadImage(unit, record);
    } else if (record.Command == ImageWriteReply) {
        // The result digit follows the code field.
        const char result = parameters.size() > CodeFieldSize ? parameters[CodeFieldSize] : ' ';
        if (!std::isdigit(uchar(result)))
            throw ERecordRejected("RWAの結果が数字ではありません");
        MarkUnitUserRegistered(unit, Person(parameters), result != '1' && result != '2');
    } else if (record.Command == RemovalReply) {
        RemoveUnitUser(unit, FAnswers.TakeRemovalSent(unit, Person(parameters)));
        // The next portion of removals follows as this one is answered.
        RunLogged([this] { FAnswers.SendPendingRemovals(); });
    } else if (record.Command == LogReadReply) {
        return StoreUnitLog(unit, record);
    }
    return true;
}

// The records read back at the start are taken together: whether one of them was stored
// before the program ended shows in the unit's rows together with those after it
// (IsStoredAlready).
void TRecordStore::ProcessRecvData() {
    TRecvDataClass record;
    if (!DrvReadData(FLine.Driver, record)) {
        DrainPendingRecords();
        return;
    }
    Enqueue(record);
    while (record.ReadBack && FLine.Driver.Received.Pop(record, true))
        Enqueue(record);
    DrainPendingRecords();
}

void TRecordStore::HandleRecvData(const TRecvDataClass& record) {
    Enqueue(record);
    DrainPendingRecords();
}

void TRecordStore::RetryPendingRecords() {
    DrainPendingRecords();
}

void TRecordStore::HandleRemainingRecords() {
    TRecvDataClass record;
    while (DrvReadData(FLine.Driver, record))
        Enqueue(record);
    DrainPendingRecords(true);
}

int TRecordStore::PendingRecordCount() const {
    return int(FPendingRecords.size());
}

QString TRecordStore::PendingRecordStatus() const {
    const QString reason =
        FMarksRefused ? QString("受信記録ファイルに書き込めません") : FStoreFault.Reason;
    if (FPendingRecords.empty() || reason.isEmpty())
        return {};
    return "未保存の記録 " + QString::number(FPendingRecords.size()) + "件: " + reason;
}

} // namespace reruzida
