// Translating the Jet SQL the programs write: the text read into statements, table names,
// DELETE and ALTER TABLE made SQLite's, parameters numbered.
#include "Dialect.h"

#include "DialectTokens.h"
#include "SqlError.h"

#include <QSet>
#include <algorithm>
#include <sqlite3.h>

using namespace DialectTokens;

namespace {

thread_local const SqlDialectCheck* CurrentCheck = nullptr;

QString SqlString(const QString& value) {
    QString v = value;
    return "'" + v.replace("'", "''") + "'";
}

// The significant token `k` stands where a table's name stands: after TABLE, FROM, INTO,
// UPDATE or JOIN, after TABLE IF [NOT] EXISTS, or after RENAME TO.
bool AtTableName(const QList<SqlToken>& tokens, const QList<int>& sig, int k) {
    auto word = [&](int back, std::initializer_list<const char*> words) {
        return k - back >= 0 && IsAnyWord(tokens[sig[k - back]], words);
    };
    if (word(1, {"TABLE", "FROM", "INTO", "UPDATE", "JOIN"}))
        return true;
    if (word(1, {"TO"}))
        return word(2, {"RENAME"});
    if (!word(1, {"EXISTS"}))
        return false;
    return word(2, {"IF"}) ? word(3, {"TABLE"})
                           : word(2, {"NOT"}) && word(3, {"IF"}) && word(4, {"TABLE"});
}

// Double-quoted text: a name where a table's name stands, a string everywhere else; a table
// name written with ".DB" names the table.
void ResolveTableNames(QList<SqlToken>& tokens) {
    const QList<int> sig = Significant(tokens);
    QSet<int> removed;
    for (int k = 0; k < sig.size(); ++k) {
        Tick(k);
        SqlToken& t = tokens[sig[k]];
        const bool afterTableWord = AtTableName(tokens, sig, k);
        if (t.Type == SqlToken::Identifier && t.Text.startsWith('"')) {
            if (afterTableWord)
                t.Text = "\"" + StripDbSuffix(Unquote(t.Text, '"')).replace("\"", "\"\"") + "\"";
            else
                t = SqlToken{SqlToken::String, SqlString(Unquote(t.Text, '"'))};
        } else if (afterTableWord && t.Type == SqlToken::Word && k + 2 < sig.size() &&
                   IsSymbol(tokens[sig[k + 1]], ".") && IsWord(tokens[sig[k + 2]], "DB") &&
                   !(k + 3 < sig.size() && IsSymbol(tokens[sig[k + 3]], "."))) {
            removed << sig[k + 1] << sig[k + 2];
        }
    }
    for (int i = tokens.size() - 1; i >= 0 && !removed.isEmpty(); --i) {
        Tick(i);
        if (removed.contains(i))
            tokens.removeAt(i);
    }
}

// DELETE * FROM t and DELETE col FROM t: SQLite knows only DELETE FROM t.
void DropDeleteColumns(QList<SqlToken>& tokens) {
    const QList<int> sig = Significant(tokens);
    if (sig.size() < 2 || !IsWord(tokens[sig[0]], "DELETE") || IsWord(tokens[sig[1]], "FROM"))
        return;
    int from = -1;
    for (int k = 1; k < sig.size() && from < 0; ++k) {
        Tick(k);
        if (IsWord(tokens[sig[k]], "FROM"))
            from = sig[k];
    }
    if (from < 0)
        return;
    tokens.erase(tokens.begin() + sig[0] + 1, tokens.begin() + from);
    tokens.insert(sig[0] + 1, SqlToken{SqlToken::Space, " "});
}

// "?" and ":name" become "?n"; a name seen before keeps its number.
void NumberParameters(QList<SqlToken>& tokens, QStringList& parameters) {
    qsizetype walked = 0;
    for (SqlToken& t : tokens) {
        Tick(walked++);
        if (t.Type != SqlToken::Parameter)
            continue;
        int number;
        if (t.Text == "?") {
            parameters.append(QString());
            number = parameters.size();
        } else {
            const QString name = t.Text.mid(1);
            number = parameters.indexOf(name) + 1;
            if (number == 0) {
                parameters.append(name);
                number = parameters.size();
            }
        }
        t.Text = ParameterText(number);
    }
}

// The names standing where a table stands: after TABLE, FROM, INTO, UPDATE, JOIN and ON (a
// join's condition starts with a table's name, an index's ON names its table), and after a
// comma of a FROM list. Only these are looked for among the folder's files.
QStringList PossibleTables(const QList<SqlToken>& tokens) {
    QStringList names;
    const QList<int> sig = Significant(tokens);
    QList<bool> inFrom = {false}; // per bracket depth: within a FROM list
    for (int k = 1; k < sig.size(); ++k) {
        Tick(k);
        const SqlToken& before = tokens[sig[k - 1]];
        if (IsSymbol(before, "("))
            inFrom.append(false);
        else if (IsSymbol(before, ")") && inFrom.size() > 1)
            inFrom.removeLast();
        else if (IsWord(before, "FROM"))
            inFrom.last() = true;
        else if (IsAnyWord(before, {"WHERE", "GROUP", "ORDER", "HAVING", "LIMIT", "UNION", "EXCEPT",
                                    "INTERSECT", "ON", "SET"}))
            inFrom.last() = false;
        const SqlToken& t = tokens[sig[k]];
        if (!IsName(t) || !(AtTableName(tokens, sig, k) || IsWord(before, "ON") ||
                            (inFrom.last() && IsSymbol(before, ","))))
            continue;
        const QString name = SqlDialect::NameOf(t);
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

// Recognises the statements that create or remove tables and indexes.
void Classify(DialectStatement& st) {
    const QList<int> sig = Significant(st.Tokens);
    auto word = [&](int k, const char* w) {
        return k < sig.size() && IsWord(st.Tokens[sig[k]], w);
    };
    auto nameAt = [&](int k) {
        return k < sig.size() && IsName(st.Tokens[sig[k]]) ? SqlDialect::NameOf(st.Tokens[sig[k]])
                                                           : QString();
    };
    if (word(0, "CREATE") && word(1, "TABLE")) {
        const int k = word(2, "IF") ? 5 : 2;
        st.Kind = DialectStatement::CreateTable;
        st.Table = nameAt(k);
        st.CreatedToken = k < sig.size() ? sig[k] : -1;
    } else if (word(0, "DROP") && word(1, "TABLE")) {
        st.IfExists = word(2, "IF");
        st.Kind = DialectStatement::DropTable;
        st.Table = nameAt(st.IfExists ? 4 : 2);
    } else if (word(0, "ALTER") && word(1, "TABLE")) {
        st.Kind = DialectStatement::AlterTable;
        st.Table = nameAt(2);
        if (word(3, "RENAME") && word(4, "TO") && 5 < sig.size()) {
            const SqlToken& to = st.Tokens[sig[5]];
            st.RenamedTo =
                to.Type == SqlToken::String ? Unquote(to.Text, '\'') : SqlDialect::NameOf(to);
        }
    } else if (word(0, "CREATE") && (word(1, "INDEX") || (word(1, "UNIQUE") && word(2, "INDEX")))) {
        int k = word(1, "UNIQUE") ? 3 : 2;
        if (word(k, "IF"))
            k += 3;
        st.Kind = DialectStatement::CreateIndex;
        st.CreatedToken = k < sig.size() ? sig[k] : -1;
        if (word(k + 1, "ON"))
            st.Table = nameAt(k + 2);
    }
}

// A Jet Yes/No column is False until written, also in rows that exist when it is added.
void DefaultBitColumns(DialectStatement& st) {
    if (st.Kind != DialectStatement::CreateTable && st.Kind != DialectStatement::AlterTable)
        return;
    for (int i = st.Tokens.size() - 1; i >= 0; --i) {
        Tick(i);
        if (!IsWord(st.Tokens[i], "BIT"))
            continue;
        const int next = NextSignificantFrom(st.Tokens, i + 1);
        if (next < 0 || !IsWord(st.Tokens[next], "DEFAULT"))
            st.Tokens.insert(i + 1, SqlToken{SqlToken::Word, " DEFAULT 0"});
    }
}

// ALTER TABLE t ADD COLUMN a ..., ADD COLUMN b ...: one statement per ADD clause.
QList<QList<SqlToken>> SplitAlterTable(const QList<SqlToken>& tokens) {
    const QList<int> sig = Significant(tokens);
    if (sig.size() < 4 || !IsWord(tokens[sig[0]], "ALTER") || !IsWord(tokens[sig[1]], "TABLE"))
        return {tokens};
    QList<int> commas;
    int depth = 0;
    for (int k = 3; k < sig.size(); ++k) {
        Tick(k);
        const SqlToken& t = tokens[sig[k]];
        depth += IsSymbol(t, "(") ? 1 : IsSymbol(t, ")") ? -1 : 0;
        if (depth == 0 && IsSymbol(t, ",") && k + 1 < sig.size() &&
            IsWord(tokens[sig[k + 1]], "ADD"))
            commas.append(sig[k]);
    }
    if (commas.isEmpty())
        return {tokens};
    const QList<SqlToken> head = tokens.mid(0, sig[2] + 1);
    QList<QList<SqlToken>> result;
    int start = sig[3];
    commas.append(tokens.size());
    for (int comma : commas) {
        QList<SqlToken> one = head;
        one.append(SqlToken{SqlToken::Space, " "});
        one.append(tokens.mid(start, comma - start));
        result.append(one);
        start = comma + 1;
        while (start < tokens.size() && tokens[start].Type == SqlToken::Space)
            ++start;
    }
    return result;
}

// Splits at ";" outside brackets; blank pieces are dropped. One statement may be followed only
// by blanks and one closing ";".
QList<QList<SqlToken>> SplitStatements(const QList<SqlToken>& tokens, SqlTextForm form,
                                       const QString& sql) {
    QList<QList<SqlToken>> result;
    // Each piece is taken whole from the tokens (a text without ";" is one piece, shared).
    auto flush = [&](qsizetype from, qsizetype to) {
        if (std::any_of(tokens.cbegin() + from, tokens.cbegin() + to,
                        [](const SqlToken& t) { return t.Type != SqlToken::Space; }))
            result.append(tokens.mid(from, to - from));
    };
    bool closed = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Tick(i);
        const SqlToken& t = tokens[i];
        if (closed && form == SqlTextForm::OneStatement && t.Type != SqlToken::Space)
            throw ESqlError(
                QString("near \"%1\": syntax error: one statement at a time").arg(t.Text),
                SQLITE_ERROR, sql);
        if (IsSymbol(t, ";")) {
            flush(start, i);
            start = i + 1;
            closed = true;
        }
    }
    flush(start, tokens.size());
    return result;
}

} // namespace

SqlDialectCheck::SqlDialectCheck(std::function<void()> check)
    : FCheck(std::move(check)), FOuter(CurrentCheck) {
    CurrentCheck = this;
}

SqlDialectCheck::~SqlDialectCheck() {
    CurrentCheck = FOuter;
}

void SqlDialectCheck::Run() {
    if (CurrentCheck)
        CurrentCheck->FCheck();
}

QString DialectStatement::Text(const QString& schema) const {
    QString text;
    for (int i = 0; i < Tokens.size(); ++i) {
        Tick(i);
        if (i == CreatedToken && !schema.isEmpty())
            text += "\"" + schema + "\".";
        text += Tokens[i].Text;
    }
    return text;
}

bool DialectStatement::IsVerb(std::initializer_list<const char*> words) const {
    const int first = NextSignificantFrom(Tokens, 0);
    return first >= 0 && IsAnyWord(Tokens[first], words);
}

QString DialectStatement::Verb() const {
    for (const SqlToken& t : Tokens)
        if (t.Type != SqlToken::Space)
            return t.Text.toUpper();
    return QString();
}

namespace {

// The text's statements as tokens, the parameters numbered.
QList<QList<SqlToken>> Pieces(const QString& sql, QStringList& parameters, SqlTextForm form) {
    // SQLite reads a text only up to a NUL: what follows would be dropped unseen.
    if (sql.contains(QChar(0)))
        throw ESqlError("unrecognized token: a NUL character in the statement text", SQLITE_ERROR,
                        sql);
    QList<SqlToken> tokens = SqlDialect::Tokenize(sql);
    NumberParameters(tokens, parameters);
    return SplitStatements(tokens, form, sql);
}

// Appends the statements of one piece, each with the values lifted from the piece.
void TranslatePiece(QList<SqlToken> piece, const QList<QVariant>& literals,
                    QList<DialectStatement>& result) {
    ResolveTableNames(piece);
    DropDeleteColumns(piece);
    for (const QList<SqlToken>& one : SplitAlterTable(piece)) {
        DialectStatement st;
        st.Tokens = one;
        Classify(st);
        DefaultBitColumns(st);
        st.Names = PossibleTables(st.Tokens);
        st.Literals = literals;
        result.append(st);
    }
}

} // namespace

QList<DialectStatement> SqlDialect::Translate(const QString& sql, QStringList& parameters,
                                              SqlTextForm form) {
    QList<DialectStatement> result;
    for (const QList<SqlToken>& piece : Pieces(sql, parameters, form))
        TranslatePiece(piece, {}, result);
    return result;
}

SqlReading SqlDialect::Read(const QString& sql, SqlTextForm form) {
    SqlReading reading;
    reading.Pieces = Pieces(sql, reading.Parameters, form);
    const int firstLifted = int(reading.Parameters.size()) + 1;
    for (QList<SqlToken>& piece : reading.Pieces) {
        DialectStatement lifting;
        lifting.Tokens = std::move(piece);
        reading.Literals.append(LiftValues(lifting, firstLifted));
        piece = std::move(lifting.Tokens);
    }
    if (reading.Pieces.size() != 1)
        return reading;
    // A text with nothing lifted is its own key; one with values lifted is the text with them
    // as parameters, and its parameters' names, apart by NULs, which no text holds.
    if (reading.Literals.first().isEmpty()) {
        reading.Key = sql;
        return reading;
    }
    // Written in place: a key is made for every text a client sends.
    qsizetype size = 1;
    for (const SqlToken& t : reading.Pieces.first())
        size += t.Text.size();
    for (const QString& name : reading.Parameters)
        size += 1 + name.size();
    reading.Key.resize(size);
    QChar* out = reading.Key.data();
    qsizetype walked = 0;
    auto put = [&out, &walked](const QString& text) {
        Tick(walked++);
        std::copy(text.cbegin(), text.cend(), out);
        out += text.size();
    };
    for (const SqlToken& t : reading.Pieces.first())
        put(t.Text);
    for (const QString& name : reading.Parameters) {
        *out++ = QChar(0);
        put(name);
    }
    *out = QChar(0);
    return reading;
}

QList<DialectStatement> SqlDialect::Translate(SqlReading reading) {
    QList<DialectStatement> result;
    for (qsizetype i = 0; i < reading.Pieces.size(); ++i)
        TranslatePiece(std::move(reading.Pieces[i]), reading.Literals[i], result);
    return result;
}
