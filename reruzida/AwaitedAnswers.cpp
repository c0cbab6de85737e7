/*
 * Keeps track of the removals and image reads sent to the units, matching each unit's answer to
 * the request it answers. Removals are marked in M_使用認証機 (削除=True); SendRemovals reads those marks
 * and feeds a limited share per unit to the send queue. TakeRemovalSent and ForgetRemovalsPast
 * drop requests that will get no answer, so the next send can repeat them. UnitFound and UnitBack
 * resend what a unit missed while it was silent. An image read's answer goes to its socket client
 * when one is connected, else to both windows by copy data.
 */
#include "AwaitedAnswers.h"

#include "DataModule1.h"
#include "ErrorLog.h"
#include "JobLine.h"

#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "base/Text.h"
#include "db/Field.h"
#include "odbc/ODBCDSet.h"
#include "protocol/CommRequests.h"
#include "ui/CopyData.h"

#include <QSet>
#include <QStringList>
#include <QTcpSocket>
#include <algorithm>
#include <map>
#include <optional>

namespace reruzida {

namespace {

// Keeps a request sent to a unit, each (unit, code) once and oldest first; no more than the
// send queue holds, the oldest forgotten first.
template <typename Sent> void RememberSent(std::deque<Sent>& sent, Sent request) {
    // Dropping an earlier copy first moves a repeated request to the back, so the deque stays in
    // send order with one entry per (unit, code).
    std::erase_if(sent, [&](const Sent& kept) {
        return kept.Unit == request.Unit && kept.Code == request.Code;
    });
    sent.push_back(std::move(request));
    // Past MaxQueue entries the oldest is lost, and an answer to it then finds no request.
    if (int(sent.size()) > TCommThread::MaxQueue)
        sent.pop_front();
}

// The request an answer of the unit answers; a unit that does not echo the code answers the
// oldest request sent to it.
template <typename Sent> auto FindAnswered(std::deque<Sent>& sent, int unit, const QString& code) {
    return std::find_if(sent.begin(), sent.end(), [&](const Sent& request) {
        // Entries are appended in send order, so with an empty code the first match is the oldest
        // request to that unit.
        return request.Unit == unit && (code.isEmpty() || request.Code == code);
    });
}

// The read noted for the person on the unit.
auto FindRead(std::deque<TImageRead>& reads, int unit, const QString& code) {
    return std::find_if(reads.begin(), reads.end(), [&](const TImageRead& read) {
        return read.Unit == unit && read.Code == code;
    });
}

// Takes the request an answer of the unit answers.
template <typename Sent>
std::optional<Sent> TakeAnswered(std::deque<Sent>& sent, int unit, const QString& code) {
    const auto found = FindAnswered(sent, unit, code);
    if (found == sent.end())
        return std::nullopt;
    Sent answered = std::move(*found);
    sent.erase(found);
    return answered;
}

// What the removals sent to one unit are doing: in the send queue (or on the line), or off
// the line with no answer handled yet.
struct TUnitRemovals {
    bool Answering = false;
    QSet<QString> Queued;
    QSet<QString> Unanswered;

    // How many more may go to the send queue: its share once it answers, else one.
    int Room() const {
        // A unit that has not answered since it was found, or still owes answers, gets one slot.
        // Were RemovalShare 3 with one queued, an answering unit has room 2; one unanswered
        // removal makes it 0.
        const bool owes = !Answering || !Unanswered.isEmpty();
        return (owes ? 1 : TAwaitedAnswers::RemovalShare) - int(Queued.size());
    }
};

} // namespace

void SendImageAnswer(const QString& code, const TImageRead& read) {
    const QString line = CodeUnitLine(code, read.Unit);
    // A connected client gets the bare line; otherwise the line, with CRLF and a trailing NUL,
    // goes to both windows.
    if (read.Client && read.Client->state() == QAbstractSocket::ConnectedState) {
        read.Client->write(ToCP932(line));
        return;
    }
    const QByteArray payload = ToCP932(line + "\r\n") + '\0';
    for (const char* caption : {EntranceCaption, WorkingCaption})
        SendCopyData(caption, CD_READ_IMAGE_REPLY, CommCaption, payload);
}

TAwaitedAnswers::TAwaitedAnswers(TDM1& dm1, TJobLine& line) : FDM1(dm1), FLine(line) {}

void TAwaitedAnswers::KeepRemoval(int unit, const QString& code) {
    // No answer could ever clear a removal without a person: the line or reply that asks for
    // one is malformed.
    if (code.isEmpty())
        throw EConvertError("個人コードのない削除です (認証機" + QString::number(unit) + ")");
    TDBQueryODBC& query = *FDM1.sqlEntrance;
    // The UPDATE marks an existing row. The SELECT then tells whether one existed, and only if
    // none did is a new marked row inserted.
    query.Close();
    query.SetReadOnly(true);
    const QString where =
        "WHERE 個人コード=" + QuotedStr(code) + " AND 認証機ID=" + QString::number(unit);
    query.SQL().Assign(QStringList{"UPDATE M_使用認証機 SET 削除=True", where});
    query.ExecSQL();
    query.SQL().Assign(QStringList{"SELECT 個人コード FROM M_使用認証機", where});
    query.Open();
    const bool kept = !query.Eof();
    query.Close();
    if (kept)
        return;
    query.SQL().Assign(QStringList{
        "INSERT INTO M_使用認証機 (個人コード, 認証機ID, 登録, 削除, 登録不可)",
        "VALUES (" + QuotedStr(code) + ", " + QString::number(unit) + ", False, True, False)"});
    query.ExecSQL();
    query.Close();
}

void TAwaitedAnswers::SendPendingRemovals(int unit) {
    SendRemovals(unit, false);
}

void TAwaitedAnswers::SendRemovalsAgain() {
    SendRemovals(0, true);
}

void TAwaitedAnswers::UnitFound(int unit) {
    // Leaving the answering set limits the unit to one removal at a time until it answers one.
    FFound.insert(unit);
    FAnswering.remove(unit);
    UnitBack(unit);
}

void TAwaitedAnswers::UnitBack(int unit) {
    // Reads whose command is no longer in the send queue went out unanswered, so they are sent
    // again.
    for (const TImageRead& read : FImageReads)
        if (read.Unit == unit && !IsQueued(read))
            FLine.SendCommand(unit, ImageReadCommand, read.Code);
    // Passing the whole size forgets every unqueued removal to this unit, so SendRemovals below
    // may send each again.
    ForgetRemovalsPast(unit, FRemovalsSent.size());
    SendRemovals(0, false);
}

void TAwaitedAnswers::SendRemovals(int unit, bool again) {
    // Unit 0 takes every valid unit; otherwise only the one given.
    std::map<int, TUnitRemovals> units;
    for (int id = 1; id <= MaxUnitId; ++id)
        if ((unit == 0 || id == unit) && FLine.IsValidUnit(id))
            units[id].Answering = FAnswering.contains(id);
    for (const TRemovalSent& sent : FRemovalsSent) {
        const auto found = units.find(sent.Unit);
        // Removals still in the queue count against Room and are never sent twice. Those off the
        // line are unanswered and are skipped unless again.
        if (found != units.end())
            (IsQueued(sent) ? found->second.Queued : found->second.Unanswered) << sent.Code;
    }
    QStringList withRoom;
    for (const auto& [id, removals] : units)
        if (removals.Room() > 0)
            withRoom << "認証機ID=" + QString::number(id);
    if (withRoom.isEmpty())
        return;
    TDBQueryODBC& query = *FDM1.sqlEntrance;
    query.Close();
    query.SetReadOnly(true);
    // One grouped query finds which units with room have any marks, so the per-unit queries below
    // run only for those.
    query.SQL().Assign(QStringList{"SELECT 認証機ID FROM M_使用認証機",
                                   "WHERE (削除=True) AND (" + withRoom.join(" OR ") + ")",
                                   "GROUP BY 認証機ID"});
    query.Open();
    QList<int> marked;
    for (; !query.Eof(); query.Next())
        marked << query.FieldByName("認証機ID")->AsInteger();
    query.Close();
    // Each unit's first marks by person code, as many as it has room for.
    QList<std::pair<int, QStringList>> shares;
    for (int id : marked) {
        const TUnitRemovals& removals = units[id];
        query.SQL().Assign(QStringList{
            "SELECT 個人コード FROM M_使用認証機",
            "WHERE (削除=True) AND (認証機ID=" + QString::number(id) + ")", "ORDER BY 個人コード"});
        query.Open();
        QStringList codes;
        // Codes are taken in code order until the unit's room is filled. The count is checked
        // against Room, not against the rows read, so skipped codes take no slot.
        for (; !query.Eof() && codes.size() < removals.Room(); query.Next()) {
            const QString code = query.FieldByName("個人コード")->AsString();
            if (!removals.Queued.contains(code) && (again || !removals.Unanswered.contains(code)))
                codes << code;
        }
        query.Close();
        shares.append({id, codes});
    }
    // Units take turns: each unit's first code, then each one's second, so no unit's removals fill
    // the queue ahead of the others. RemovalShare turns suffice because Room never exceeds it.
    for (int turn = 0; turn < RemovalShare; ++turn)
        for (const auto& [id, codes] : shares)
            if (turn < codes.size())
                SendRemoval(id, codes[turn]);
}

QString TAwaitedAnswers::TakeRemovalSent(int unit, const QString& code) {
    // Any removal answer marks the unit as answering, which widens its Room.
    FAnswering.insert(unit);
    const auto answered = FindAnswered(FRemovalsSent, unit, code);
    if (answered == FRemovalsSent.end())
        return code;
    const QString person = answered->Code;
    const auto sentBefore = std::size_t(answered - FRemovalsSent.begin());
    FRemovalsSent.erase(answered);
    // Removals to this unit sent before the answered one got no answer. Those no longer queued are
    // forgotten so they can be sent again.
    ForgetRemovalsPast(unit, sentBefore);
    return person;
}

bool TAwaitedAnswers::IsQueued(const TRemovalSent& sent) const {
    return FLine.Driver.IsQueued(sent.Unit, RemovalCommand, sent.Code);
}

bool TAwaitedAnswers::IsQueued(const TImageRead& read) const {
    return FLine.Driver.IsQueued(read.Unit, ImageReadCommand, read.Code);
}

void TAwaitedAnswers::ForgetRemovalsPast(int unit, std::size_t count) {
    // Only the first count entries are scanned; later ones are kept.
    const auto end = FRemovalsSent.begin() + std::ptrdiff_t(count);
    FRemovalsSent.erase(std::remove_if(FRemovalsSent.begin(), end,
                                       [&](const TRemovalSent& sent) {
                                           return sent.Unit == unit && !IsQueued(sent);
                                       }),
                        end);
}

bool TAwaitedAnswers::ReadImage(int unit, const QString& code, QTcpSocket* client) {
    // Nothing is noted when the command is refused.
    if (!FLine.SendCommand(unit, ImageReadCommand, code))
        return false;
    TImageRead read{unit, code, client};
    if (const auto kept = FindRead(FImageReads, unit, code); kept != FImageReads.end())
        read.Enrolments = kept->Enrolments;
    RememberSent(FImageReads, std::move(read));
    return true;
}

bool TAwaitedAnswers::ReadEnrolledImage(int unit, const QString& code,
                                        const TRecvDataClass& enrolment) {
    const auto kept = FindRead(FImageReads, unit, code);
    const bool onItsWay = kept != FImageReads.end() && IsQueued(*kept);
    // A read already queued is not duplicated. An enrolment read back at start waits until the
    // unit has been found; UnitBack then sends it.
    const bool now = !onItsWay && (!enrolment.ReadBack || FFound.contains(unit));
    if (now && !FLine.SendCommand(unit, ImageReadCommand, code))
        return false;
    if (kept != FImageReads.end())
        kept->Enrolments << enrolment;
    else
        RememberSent(FImageReads, {unit, code, nullptr, {enrolment}});
    return true;
}

TImageRead TAwaitedAnswers::TakeImageRead(int unit, const QString& code) {
    // An answer matching no read yields one with no client and no enrolments.
    return TakeAnswered(FImageReads, unit, code).value_or(TImageRead{unit, code, nullptr});
}

TImageRead TAwaitedAnswers::ImageReadFor(int unit, const QString& code) {
    const auto found = FindAnswered(FImageReads, unit, code);
    // Unlike TakeImageRead, the read stays noted.
    return found != FImageReads.end() ? *found : TImageRead{unit, code, nullptr};
}

void TAwaitedAnswers::ReportReadsWaiting() {
    for (TImageRead& read : FImageReads) {
        // Each read with enrolments is logged once, and only after its command has left the queue
        // unanswered.
        if (read.Enrolments.isEmpty() || read.Reported || IsQueued(read))
            continue;
        read.Reported = true;
        ErrorLog().WriteErrorLog("個人コード" + read.Code + "の認証画像は認証機" +
                                     QString::number(read.Unit) +
                                     "の応答を待っています (認証機が再び応答するか、初期化(F1)"
                                     "で見つかると、読み出しを送り直します)",
                                 Now());
    }
}

void TAwaitedAnswers::SendRemoval(int unit, const QString& code) {
    if (!FLine.SendCommand(unit, RemovalCommand, code))
        return;
    // Only a command the line accepted is remembered.
    RememberSent(FRemovalsSent, {unit, code});
}

void TAwaitedAnswers::ForgetRemovalsSent() {
    FRemovalsSent.clear();
}

} // namespace reruzida
