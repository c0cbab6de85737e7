// The rewrites for date columns: values written to them, and conditions on them that an index
// can serve.
#include "Dialect.h"

#include "DialectTokens.h"
#include "JetFunctions.h"
#include "base/DateTime.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <array>
#include <cmath>

using namespace DialectTokens;

namespace {

QString Upper(const SqlToken& t) {
    return t.Type == SqlToken::Word ? t.Text.toUpper() : QString();
}

// The column a "col", "t.col" or "[col]" run names.
QString ColumnOf(const QList<SqlToken>& tokens, int from, int to) {
    QString name;
    for (int i = from; i < to; ++i)
        if (IsName(tokens[i]))
            name = SqlDialect::NameOf(tokens[i]);
    return name;
}

// The end (exclusive, in `sig`) of a column reference "col" or "t.col" starting at sig[k];
// -1 when there is none.
int ColumnRefEnd(const QList<SqlToken>& tk, const QList<int>& sig, int k) {
    if (k >= sig.size() || !IsName(tk[sig[k]]))
        return -1;
    if (k + 2 < sig.size() && IsSymbol(tk[sig[k + 1]], ".") && IsName(tk[sig[k + 2]]))
        return k + 3;
    return k + 1;
}

// The text of the significant tokens [from, to) of `sig`.
QString SignificantText(const QList<SqlToken>& tk, const QList<int>& sig, int from, int to) {
    QString text;
    for (int k = from; k < to; ++k)
        text += tk[sig[k]].Text;
    return text;
}

// Words that may stand right before or after a whole condition.
bool BoundsCondition(const SqlToken& t) {
    return IsSymbol(t, "(") || IsSymbol(t, ")") ||
           IsAnyWord(t, {"WHERE", "AND", "OR", "NOT", "ON", "HAVING", "ORDER", "GROUP", "LIMIT",
                         "UNION", "EXCEPT", "INTERSECT"});
}

// The kind of the column a reference [from, to) of `sig` names.
ColumnKind KindOfRef(const QList<SqlToken>& tk, const QList<int>& sig, int from, int to,
                     const SqlDialect::ColumnKindLookup& kindOf) {
    const QString table = to - from == 3 ? SqlDialect::NameOf(tk[sig[from]]) : QString();
    return kindOf(table, SqlDialect::NameOf(tk[sig[to - 1]]));
}

// "CDbl(col) op number" on a date column: the call goes, the column stays. Only where the
// comparison stands alone between condition words, so nothing else takes the call's value.
void UnwrapDateComparisons(QList<SqlToken>& tk, const SqlDialect::ColumnKindLookup& kindOf) {
    const QList<int> sig = Significant(tk);
    for (int k = 0; k + 5 < sig.size(); ++k) {
        Tick(k);
        if (!IsWord(tk[sig[k]], "CDBL") || !IsSymbol(tk[sig[k + 1]], "(") ||
            (k > 0 && !BoundsCondition(tk[sig[k - 1]])))
            continue;
        const int end = ColumnRefEnd(tk, sig, k + 2);
        if (end < 0 || end + 2 >= sig.size() || !IsSymbol(tk[sig[end]], ")") ||
            !IsComparison(tk[sig[end + 1]]))
            continue;
        int number = end + 2;
        if (IsSymbol(tk[sig[number]], "-") || IsSymbol(tk[sig[number]], "+"))
            ++number;
        if (number >= sig.size() || tk[sig[number]].Type != SqlToken::Number ||
            (number + 1 < sig.size() && !BoundsCondition(tk[sig[number + 1]])) ||
            !IsDateKind(KindOfRef(tk, sig, k + 2, end, kindOf)))
            continue;
        for (const int drop : {sig[k], sig[k + 1], sig[end]})
            tk[drop] = SqlToken{SqlToken::Space, QString()};
    }
}

// One condition "[CInt(]Year|Month|Day(col)[)] = value" in significant tokens [from, to).
struct DatePartCondition {
    int Part = -1; // 0 year, 1 month, 2 day
    QString Column;
    int ColumnFrom = 0, ColumnTo = 0;
    QString Value;
    int First = -1, Last = -1; // the condition's first and last tokens
};

// "[CInt(]Year|Month|Day(col)[)]" from sig[from]: the end of the call (exclusive, in `sig`),
// or -1.
int DatePartCallEnd(const QList<SqlToken>& tk, const QList<int>& sig, int from,
                    DatePartCondition& c) {
    static const QStringList parts = {"YEAR", "MONTH", "DAY"};
    auto symbolAt = [&](int k, const char* symbol) {
        return k < sig.size() && IsSymbol(tk[sig[k]], symbol);
    };
    const bool cint = from < sig.size() && IsWord(tk[sig[from]], "CINT") && symbolAt(from + 1, "(");
    const int k = cint ? from + 2 : from;
    if (k >= sig.size() || !symbolAt(k + 1, "("))
        return -1;
    c.Part = int(parts.indexOf(Upper(tk[sig[k]])));
    const int end = ColumnRefEnd(tk, sig, k + 2);
    if (c.Part < 0 || end < 0 || !symbolAt(end, ")") || (cint && !symbolAt(end + 1, ")")))
        return -1;
    c.ColumnFrom = k + 2;
    c.ColumnTo = end;
    c.Column = SignificantText(tk, sig, k + 2, end).toUpper();
    return cint ? end + 2 : end + 1;
}

// The condition in [from, to) of `sig` without the brackets around it all.
void StripBrackets(const QList<SqlToken>& tk, const QList<int>& sig, int& from, int& to) {
    while (to - from >= 2 && IsSymbol(tk[sig[from]], "(") &&
           Closing(tk, sig[from]) == sig[to - 1]) {
        ++from;
        --to;
    }
}

// "[CInt(]Year|Month|Day(col)[)] = value" in [from, to) of `sig`.
bool MatchDatePart(const QList<SqlToken>& tk, const QList<int>& sig, int from, int to,
                   DatePartCondition& c) {
    StripBrackets(tk, sig, from, to);
    const int k = DatePartCallEnd(tk, sig, from, c);
    if (k < 0 || k + 2 != to || !(IsSymbol(tk[sig[k]], "=") || IsSymbol(tk[sig[k]], "==")))
        return false;
    const SqlToken& value = tk[sig[k + 1]];
    c.Value = value.Text;
    return value.Type == SqlToken::Parameter || value.Type == SqlToken::Number;
}

// The top-level conditions joined by AND of the WHERE at sig[where], as [from, to) of `sig`;
// empty when an OR joins them at that level.
QList<QPair<int, int>> WhereConditions(const QList<SqlToken>& tk, const QList<int>& sig,
                                       int where) {
    QList<QPair<int, int>> conditions;
    int depth = 0, start = where + 1;
    bool between = false;
    int k = where + 1;
    for (; k < sig.size(); ++k) {
        Tick(k);
        const SqlToken& t = tk[sig[k]];
        if (IsSymbol(t, "(") || IsWord(t, "CASE"))
            ++depth;
        else if (IsSymbol(t, ")") || IsWord(t, "END"))
            --depth;
        if (depth < 0 || (depth == 0 && IsAnyWord(t, {"ORDER", "GROUP", "HAVING", "LIMIT", "UNION",
                                                      "EXCEPT", "INTERSECT", "WINDOW"})))
            break;
        if (depth > 0)
            continue;
        if (IsWord(t, "OR"))
            return {};
        if (IsWord(t, "BETWEEN"))
            between = true;
        else if (IsWord(t, "AND") && between)
            between = false;
        else if (IsWord(t, "AND")) {
            conditions.append({start, k});
            start = k + 1;
        }
    }
    conditions.append({start, k});
    return conditions;
}

// Adds the day's range on the column to a WHERE that holds conditions on its year, month
// and day. The range holds exactly the values of that day, so the conditions are asked only
// where it cannot be made (parts naming no date of 1..9999) and holds every value.
void AddDayRanges(QList<SqlToken>& tk, const SqlDialect::ColumnKindLookup& kindOf) {
    const QList<int> sig = Significant(tk);
    QMap<int, QString> inserts; // token index to insert after, text
    for (int w = 0; w < sig.size(); ++w) {
        Tick(w);
        if (!IsWord(tk[sig[w]], "WHERE"))
            continue;
        QHash<QString, std::array<DatePartCondition, 3>> found;
        QHash<QString, int> last;
        for (const auto& [from, to] : WhereConditions(tk, sig, w)) {
            DatePartCondition c;
            if (!MatchDatePart(tk, sig, from, to, c))
                continue;
            c.First = sig[from];
            c.Last = sig[to - 1];
            found[c.Column][c.Part] = c;
            last[c.Column] = c.Last;
        }
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            const auto& [year, month, day] = it.value();
            if (year.Part < 0 || month.Part < 0 || day.Part < 0 ||
                !IsDateKind(KindOfRef(tk, sig, year.ColumnFrom, year.ColumnTo, kindOf)))
                continue;
            const QString parts = QString("%1, %2, %3").arg(year.Value, month.Value, day.Value);
            for (const DatePartCondition& c : it.value()) {
                inserts[c.First - 1] += QString("(%1(%2) OR ").arg(DayRangeExactFunction, parts);
                inserts[c.Last] += ")";
            }
            const QString column = SignificantText(tk, sig, year.ColumnFrom, year.ColumnTo);
            const QString bound = QString("%1(%2, %3)").arg(DayStartFunction, parts);
            inserts[last.value(it.key())] +=
                QString(" AND (%1 >= %2 AND %1 < %3)").arg(column, bound.arg(0), bound.arg(1));
        }
    }
    qsizetype walked = 0;
    for (auto it = inserts.cend(); it != inserts.cbegin();) {
        Tick(walked++);
        --it;
        tk.insert(it.key() + 1, SqlToken{SqlToken::Symbol, it.value()});
    }
}

// "col >= number" or "col < number" in [from, to) of `sig`: the index of the number's token,
// or -1.
int BoundNumber(const QList<SqlToken>& tk, const QList<int>& sig, int from, int to,
                const QString& column, const char* op) {
    StripBrackets(tk, sig, from, to);
    const int end = ColumnRefEnd(tk, sig, from);
    if (end < 0 || end + 2 > to || SignificantText(tk, sig, from, end).toUpper() != column ||
        !IsSymbol(tk[sig[end]], op))
        return -1;
    const int number = to - 1;
    const bool signedNumber = number == end + 2 && (IsSymbol(tk[sig[end + 1]], "-"));
    return (number == end + 1 || signedNumber) && tk[sig[number]].Type == SqlToken::Number ? number
                                                                                           : -1;
}

// The value of a bound's number (with its sign); false for one it does not read (hexadecimal).
bool BoundValue(const QList<SqlToken>& tk, const QList<int>& sig, int number, double& value) {
    bool ok = false;
    value = tk[sig[number]].Text.toDouble(&ok);
    if (IsSymbol(tk[sig[number - 1]], "-"))
        value = -value;
    return ok;
}

// SELECT DISTINCT of the year, month and day of a date column over [lo, hi): rather than read
// every row of the period, one row is looked for in each day through the column's index.
// Every value of a day has the same year, month and day, so the list is the same.
void ListDaysByProbing(QList<SqlToken>& tk, const SqlDialect::ColumnKindLookup& kindOf) {
    constexpr double MaxDays = 400;
    const QList<int> sig = Significant(tk);
    int select = 0; // after EXPLAIN [QUERY PLAN]
    while (select < sig.size() && IsAnyWord(tk[sig[select]], {"EXPLAIN", "QUERY", "PLAN"}))
        ++select;
    if (sig.size() < select + 4 || !IsWord(tk[sig[select]], "SELECT") ||
        !IsWord(tk[sig[select + 1]], "DISTINCT"))
        return;
    const int from = TopLevelWord(tk, sig, select + 2, "FROM");
    const int where = from < 0 ? -1 : TopLevelWord(tk, sig, from, "WHERE");
    if (where < 0)
        return;
    // Each item: a date part of the one column, named with AS.
    QList<DatePartCondition> items;
    for (int k = select + 2; k < from;) {
        DatePartCondition c;
        const int end = DatePartCallEnd(tk, sig, k, c);
        if (end < 0 || end + 2 > from || !IsWord(tk[sig[end]], "AS") || !IsName(tk[sig[end + 1]]) ||
            (!items.isEmpty() && items[0].Column != c.Column))
            return;
        items.append(c);
        k = end + 2;
        if (k < from && !IsSymbol(tk[sig[k++]], ","))
            return;
    }
    const QList<QPair<int, int>> conditions = WhereConditions(tk, sig, where);
    if (items.isEmpty() || conditions.isEmpty() || conditions.last().second != sig.size() ||
        !IsDateKind(KindOfRef(tk, sig, items[0].ColumnFrom, items[0].ColumnTo, kindOf)))
        return;
    int low = -1, high = -1;
    for (const auto& [a, b] : conditions) {
        const int lowHere = BoundNumber(tk, sig, a, b, items[0].Column, ">=");
        const int highHere = BoundNumber(tk, sig, a, b, items[0].Column, "<");
        if ((lowHere >= 0 && low >= 0) || (highHere >= 0 && high >= 0))
            return;
        low = lowHere >= 0 ? lowHere : low;
        high = highHere >= 0 ? highHere : high;
    }
    if (low < 0 || high < 0)
        return;
    double lo, hi;
    if (!BoundValue(tk, sig, low, lo) || !BoundValue(tk, sig, high, hi) || !(hi - lo <= MaxDays) ||
        !(std::fabs(lo) < 1e7) || !(std::fabs(hi) < 1e7))
        return;
    // The period cut at the days' first values.
    QStringList days;
    for (double day = DateOf(lo); lo < hi && day <= DateOf(std::nextafter(hi, lo)); ++day) {
        const double a = std::max(FirstValueOfDay(qint64(day)), lo);
        const double b = std::min(FirstValueOfDay(qint64(day) + 1), hi);
        if (a < b)
            days << QString("(%1, %2)")
                        .arg(QString::number(a, 'g', 17), QString::number(b, 'g', 17));
    }
    if (days.isEmpty())
        return;
    const QString column = SignificantText(tk, sig, items[0].ColumnFrom, items[0].ColumnTo);
    QList<SqlToken> probe = tk;
    for (const DatePartCondition& c : items)
        for (int k = c.ColumnFrom; k < c.ColumnTo; ++k)
            probe[sig[k]] = k == c.ColumnFrom ? SqlToken{SqlToken::Word, "zz_x"}
                                              : SqlToken{SqlToken::Space, QString()};
    probe[sig[low]].Text = "zz_days.column1";
    probe[sig[high]].Text = "zz_days.column2";
    for (const int sign : {low - 1, high - 1})
        if (IsSymbol(probe[sig[sign]], "-"))
            probe[sig[sign]].Text.clear();
    QList<SqlToken> result = probe.mid(0, sig[from]);
    result.append(SqlToken{SqlToken::Symbol, "FROM (SELECT (SELECT " + column + " "});
    result.append(probe.mid(sig[from]));
    result.append(SqlToken{SqlToken::Symbol, "\nLIMIT 1) AS zz_x FROM (VALUES " + days.join(", ") +
                                                 ") AS zz_days) WHERE zz_x IS NOT NULL"});
    tk = result;
}

} // namespace

void SqlDialect::WrapDateValues(DialectStatement& st, const ColumnKindLookup& kindOf) {
    QList<SqlToken>& tk = st.Tokens;
    const QList<int> sig = Significant(tk);
    if (sig.size() < 3)
        return;
    // Each value range [first, last) that goes into a date column, last range first.
    QList<QPair<int, int>> wrap;
    const bool insert = IsWord(tk[sig[0]], "INSERT");
    if (insert && IsWord(tk[sig[1]], "INTO") && sig.size() > 3 && IsSymbol(tk[sig[3]], "(")) {
        const QString table = NameOf(tk[sig[2]]);
        const int close = Closing(tk, sig[3]);
        if (close < 0)
            return;
        QList<ColumnKind> kinds;
        for (const auto& [a, b] : SplitTopLevel(tk, sig[3] + 1, close))
            kinds.append(kindOf(table, ColumnOf(tk, a, b)));
        int i = NextSignificantFrom(tk, close + 1);
        if (i < 0 || !IsWord(tk[i], "VALUES"))
            return;
        for (i = NextSignificantFrom(tk, i + 1); i >= 0 && IsSymbol(tk[i], "(");) {
            const int end = Closing(tk, i);
            if (end < 0)
                return;
            const auto values = SplitTopLevel(tk, i + 1, end);
            for (int v = 0; v < values.size() && v < kinds.size(); ++v)
                if (IsDateKind(kinds[v]))
                    wrap.prepend(values[v]);
            i = NextSignificantFrom(tk, end + 1);
            if (i >= 0 && IsSymbol(tk[i], ","))
                i = NextSignificantFrom(tk, i + 1);
        }
    } else if (IsWord(tk[sig[0]], "UPDATE") && IsWord(tk[sig[2]], "SET")) {
        const QString table = NameOf(tk[sig[1]]);
        int end = tk.size(), depth = 0;
        for (int i = sig[2] + 1; i < tk.size() && end == tk.size(); ++i) {
            Tick(i);
            depth += IsSymbol(tk[i], "(") ? 1 : IsSymbol(tk[i], ")") ? -1 : 0;
            if (depth == 0 && IsWord(tk[i], "WHERE"))
                end = i;
        }
        for (const auto& [a, b] : SplitTopLevel(tk, sig[2] + 1, end)) {
            int eq = a;
            while (eq < b && !IsSymbol(tk[eq], "="))
                ++eq;
            if (eq < b && IsDateKind(kindOf(table, ColumnOf(tk, a, eq))))
                wrap.prepend({eq + 1, b});
        }
    }
    qsizetype walked = 0;
    for (const auto& [a, b] : wrap) {
        Tick(walked++);
        tk.insert(b, SqlToken{SqlToken::Symbol, ")"});
        tk.insert(a, SqlToken{SqlToken::Symbol, QString(DateValueFunction) + "("});
    }
}

void SqlDialect::UseDateRanges(DialectStatement& st, const ColumnKindLookup& kindOf) {
    if (!CallsDateFunctions(st.Tokens))
        return;
    UnwrapDateComparisons(st.Tokens, kindOf);
    AddDayRanges(st.Tokens, kindOf);
    ListDaysByProbing(st.Tokens, kindOf);
}
