// The kinds of a query's result columns that call the Jet functions.
#include "Dialect.h"

#include "DialectTokens.h"

#include <QHash>
#include <QSet>

using namespace DialectTokens;

namespace {

// The kind of an expression given as significant tokens [from, to).
ColumnKind ExpressionKind(const QList<SqlToken>& t, int from, int to,
                          const SqlDialect::ColumnKindLookup& kindOf) {
    static const QHash<QString, ColumnKind> functions = {
        {"CINT", ColumnKind::Smallint},   {"YEAR", ColumnKind::Smallint},
        {"MONTH", ColumnKind::Smallint},  {"DAY", ColumnKind::Smallint},
        {"HOUR", ColumnKind::Smallint},   {"MINUTE", ColumnKind::Smallint},
        {"SECOND", ColumnKind::Smallint}, {"CLNG", ColumnKind::Integer},
        {"COUNT", ColumnKind::Integer},   {"CDBL", ColumnKind::Float},
        {"AVG", ColumnKind::Float}};
    static const QSet<QString> passing = {"FIRST", "LAST", "MIN", "MAX"};
    // An expression wrapped whole in brackets has the kind of what is inside, so "((col))" unwraps
    // twice before the name is looked up.
    if (to - from >= 2 && IsSymbol(t[from], "(") && Closing(t, from) == to - 1)
        return ExpressionKind(t, from + 1, to - 1, kindOf);
    // This is taken as a call only when the bracket after the name closes at the very end, so
    // "Year(d) + Day(d)" falls through to Unknown.
    if (to - from >= 3 && t[from].Type == SqlToken::Word && IsSymbol(t[from + 1], "(") &&
        Closing(t, from + 1) == to - 1) {
        const QString name = t[from].Text.toUpper();
        // FIRST, LAST, MIN and MAX return one of their argument's values, so they take the
        // argument's kind.
        if (passing.contains(name))
            return ExpressionKind(t, from + 2, to - 1, kindOf);
        if (name == "SUM") {
            // A sum of whole numbers outgrows their column's kind: its values tell its width.
            const ColumnKind kind = ExpressionKind(t, from + 2, to - 1, kindOf);
            // SUM over Smallint, Integer, AutoInc or Boolean gives Unknown, while any other kind
            // passes through, so SUM of a Float column stays Float.
            return kind == ColumnKind::Smallint || kind == ColumnKind::Integer ||
                           kind == ColumnKind::AutoInc || kind == ColumnKind::Boolean
                       ? ColumnKind::Unknown
                       : kind;
        }
        // Function names missing from the table give Unknown.
        return functions.value(name, ColumnKind::Unknown);
    }
    // A bare name is looked up with an empty table name.
    if (to - from == 1 && IsName(t[from]))
        return kindOf(QString(), SqlDialect::NameOf(t[from]));
    if (to - from == 3 && IsName(t[from]) && IsSymbol(t[from + 1], ".") && IsName(t[from + 2]))
        return kindOf(SqlDialect::NameOf(t[from]), SqlDialect::NameOf(t[from + 2]));
    return ColumnKind::Unknown;
}

} // namespace

QList<ColumnKind> SqlDialect::SelectListKinds(const DialectStatement& st,
                                              const ColumnKindLookup& kindOf) {
    // Only non-Space tokens are kept, so the indices below count significant tokens, as
    // ExpressionKind expects.
    QList<SqlToken> t;
    qsizetype walked = 0;
    for (const SqlToken& token : st.Tokens) {
        Tick(walked++);
        if (token.Type != SqlToken::Space)
            t.append(token);
    }
    // Anything that is not a SELECT yields an empty list.
    if (t.isEmpty() || !IsWord(t[0], "SELECT"))
        return {};
    int start = 1;
    while (start < t.size() && (IsWord(t[start], "DISTINCT") || IsWord(t[start], "ALL")))
        ++start;
    // The scan stops at a FROM outside brackets; with no FROM, the list runs to the end.
    int end = start, depth = 0;
    for (; end < t.size(); ++end) {
        depth += IsSymbol(t[end], "(") ? 1 : IsSymbol(t[end], ")") ? -1 : 0;
        if (depth == 0 && IsWord(t[end], "FROM"))
            break;
    }
    QList<ColumnKind> kinds;
    for (auto [a, b] : SplitTopLevel(t, start, end)) {
        // A trailing "AS alias" is cut, so "Year(d) AS y" is read as "Year(d)".
        if (b - a >= 3 && IsWord(t[b - 2], "AS"))
            b -= 2;
        kinds.append(ExpressionKind(t, a, b, kindOf));
    }
    return kinds;
}
