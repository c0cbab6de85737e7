// Lifting the values a statement writes or compares with into parameters, so that one text
// serves every value.
#include "Dialect.h"

#include "DialectTokens.h"

#include <algorithm>

using namespace DialectTokens;

namespace {

// Turns a text or whole number into the parameter `number`, and where `reals` is set also a
// number with a fraction or an exponent; false for anything else. Such a number stays a text
// that SQLite's CAST reads, as it reads the number in a statement's text, to the same value: a
// value stored is the same to the last bit. (A comparison would differ: a CAST has the REAL
// affinity, a number in the text none.)
bool LiftValue(SqlToken& t, int number, QList<QVariant>& values, bool reals) {
    bool whole = false;
    const qlonglong n = t.Type == SqlToken::Number && t.Text.size() <= 18 &&
                                std::all_of(t.Text.cbegin(), t.Text.cend(), IsDigit)
                            ? t.Text.toLongLong(&whole)
                            : 0;
    if (t.Type == SqlToken::String && t.Text.size() >= 2 && t.Text.endsWith('\''))
        values.append(Unquote(t.Text, '\''));
    else if (whole)
        values.append(n);
    else if (reals && t.Type == SqlToken::Number && !t.Text.startsWith(QLatin1String("0x")) &&
             !t.Text.startsWith(QLatin1String("0X")) &&
             std::any_of(t.Text.cbegin(), t.Text.cend(),
                         [](QChar c) { return c == '.' || c == 'e' || c == 'E'; })) {
        // A Number token is one number as SQLite reads it (NumberEnd), so its CAST reads it all.
        values.append(t.Text);
        t = SqlToken{SqlToken::Parameter, ParameterText(number, true)};
        return true;
    } else {
        return false;
    }
    t = SqlToken{SqlToken::Parameter, ParameterText(number)};
    return true;
}

// The values an INSERT ... VALUES writes: each alone in its place of a row.
void LiftInsertValues(QList<SqlToken>& tk, const QList<int>& sig, int firstNumber,
                      QList<QVariant>& values) {
    const int keyword = TopLevelWord(tk, sig, 1, "VALUES");
    int i = keyword < 0 ? -1 : NextSignificantFrom(tk, sig[keyword] + 1);
    while (i >= 0 && IsSymbol(tk[i], "(")) {
        const int end = Closing(tk, i);
        if (end < 0)
            return;
        for (const auto& [a, b] : SplitTopLevel(tk, i + 1, end)) {
            const int first = NextSignificantFrom(tk, a);
            const int second = first < 0 ? -1 : NextSignificantFrom(tk, first + 1);
            if (first >= 0 && first < b && (second < 0 || second >= b))
                LiftValue(tk[first], firstNumber + int(values.size()), values, true);
        }
        i = NextSignificantFrom(tk, end + 1);
        if (i >= 0 && IsSymbol(tk[i], ","))
            i = NextSignificantFrom(tk, i + 1);
    }
}

// The values the top-level WHERE compares with (right after "=", "<", ...): a value there
// means the same bound, while one in a select list names its column and one after ORDER BY
// or GROUP BY a column's place. The date conditions the dialect rewrites read their numbers,
// so a statement calling the date functions keeps its values.
void LiftComparedValues(QList<SqlToken>& tk, const QList<int>& sig, int firstNumber,
                        QList<QVariant>& values) {
    if (CallsDateFunctions(tk))
        return;
    const int where = TopLevelWord(tk, sig, 1, "WHERE");
    int depth = 0;
    for (int k = where + 1; where >= 0 && k < sig.size(); ++k) {
        Tick(k);
        SqlToken& t = tk[sig[k]];
        depth += IsSymbol(t, "(") ? 1 : IsSymbol(t, ")") ? -1 : 0;
        if (depth < 0 || (depth == 0 && IsAnyWord(t, {"GROUP", "ORDER", "HAVING", "LIMIT", "UNION",
                                                      "EXCEPT", "INTERSECT", "WINDOW"})))
            return;
        if (IsComparison(tk[sig[k - 1]]))
            LiftValue(t, firstNumber + int(values.size()), values, false);
    }
}

} // namespace

QList<QVariant> SqlDialect::LiftValues(DialectStatement& st, int firstNumber) {
    QList<SqlToken>& tk = st.Tokens;
    const QList<int> sig = Significant(tk);
    QList<QVariant> values;
    if (sig.isEmpty())
        return values;
    if (IsWord(tk[sig[0]], "INSERT"))
        LiftInsertValues(tk, sig, firstNumber, values);
    else if (IsAnyWord(tk[sig[0]], {"SELECT", "UPDATE", "DELETE"}))
        LiftComparedValues(tk, sig, firstNumber, values);
    return values;
}
