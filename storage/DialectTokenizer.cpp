// Reading SQL text into tokens, as SQLite reads it, a Jet date literal turned into its day
// number.
#include "Dialect.h"

#include "DialectTokens.h"
#include "JetFunctions.h"
#include "SqlError.h"

#include <array>
#include <sqlite3.h>

using namespace DialectTokens;

namespace {

// As SQLite reads a name: every character past ASCII is a name's, a full-width blank too.
bool IsIdStart(QChar c) {
    return c == '_' || c.isLetter() || c.unicode() >= 0x80;
}

bool IsBlank(QChar c) {
    return c.unicode() < 0x80 && c.isSpace();
}

bool IsIdChar(QChar c) {
    return IsIdStart(c) || IsDigit(c) || c == '$';
}

bool IsHexDigit(QChar c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A token SQLite does not read: refused as SQLite refuses it.
[[noreturn]] void Unrecognized(const QString& token, const QString& sql) {
    throw ESqlError(QString("unrecognized token: \"%1\"").arg(token), SQLITE_ERROR, sql);
}

// SQLite reads "?NNN", "@name", "$name" and "#name" as parameters too. The dialect numbers only
// a client's "?" and ":name", so such a text is refused: left in, the parameter would take the
// number, and so the value, of one the dialect lifted from the text.
[[noreturn]] void OtherParameter(const QString& s, qsizetype i) {
    qsizetype end = i + 1;
    while (end < s.size() && IsIdChar(s[end]))
        ++end;
    Unrecognized(s.mid(i, end - i), s);
}

// A quote, bracket or date literal left open: the rest of the text would be read as its
// contents.
[[noreturn]] void Unterminated(const QString& s, qsizetype i) {
    Unrecognized(s.mid(i), s);
}

// The end of the number at `i`, read as SQLite reads one: hexadecimal after "0x", else digits,
// at most one ".", and an exponent. A decimal number that runs on into a name's character
// ("12abc", "1.５") is no number: SQLite refuses the run as one token, so it is refused here,
// never read as the number before it.
qsizetype NumberEnd(const QString& s, qsizetype i) {
    const qsizetype n = s.size();
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
    qsizetype j = i;
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && IsHexDigit(at(i + 2))) {
        for (j = i + 2; IsHexDigit(at(j));)
            ++j;
        return j;
    }
    while (IsDigit(at(j)))
        ++j;
    if (at(j) == '.')
        for (++j; IsDigit(at(j));)
            ++j;
    if ((at(j) == 'e' || at(j) == 'E') &&
        (IsDigit(at(j + 1)) || ((at(j + 1) == '+' || at(j + 1) == '-') && IsDigit(at(j + 2)))))
        for (j += 2; IsDigit(at(j));)
            ++j;
    if (IsIdChar(at(j))) {
        qsizetype end = j;
        while (IsIdChar(at(end)))
            ++end;
        Unrecognized(s.mid(i, end - i), s);
    }
    return j;
}

// Index of the closing quote of a quoted run starting at `i`; a doubled quote stands for
// itself.
qsizetype QuotedEnd(const QString& s, qsizetype i, QChar quote) {
    qsizetype j = i + 1;
    while (j < s.size()) {
        Tick(j);
        if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j;
        }
        ++j;
    }
    Unterminated(s, i);
}

// The text of a token of one ASCII character, shared: most tokens are a blank or a sign, and
// a statement's text is read for every statement.
QString OneCharacter(char16_t c) {
    static const auto characters = [] {
        std::array<char16_t, 128> all{};
        for (int i = 0; i < 128; ++i)
            all[i] = char16_t(i);
        return all;
    }();
    return QString::fromRawData(reinterpret_cast<const QChar*>(&characters[c]), 1);
}

SqlToken DateToken(double day) {
    return SqlToken{SqlToken::Number, QString::number(day, 'g', 17)};
}

} // namespace

QList<SqlToken> SqlDialect::Tokenize(const QString& s) {
    QList<SqlToken> tokens;
    tokens.reserve(s.size() / 2 + 1);
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
    while (i < n) {
        Tick(tokens.size());
        const QChar c = s[i];
        qsizetype j = i + 1;
        SqlToken::TokenType type = SqlToken::Symbol;
        if (IsBlank(c)) {
            while (j < n && IsBlank(s[j]))
                ++j;
            type = SqlToken::Space;
        } else if (c == '-' && at(i + 1) == '-') {
            while (j < n && s[j] != '\n')
                ++j;
            type = SqlToken::Space;
        } else if (c == '/' && at(i + 1) == '*') {
            // As SQLite reads it: a comment left open runs to the end.
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            j = close < 0 ? n : close + 2;
            type = SqlToken::Space;
        } else if (c == '\'' || c == '"' || c == '`') {
            j = QuotedEnd(s, i, c) + 1;
            type = c == '\'' ? SqlToken::String : SqlToken::Identifier;
        } else if (c == '[') {
            j = s.indexOf(']', i);
            if (j < 0)
                Unterminated(s, i);
            ++j;
            type = SqlToken::Identifier;
        } else if (c == '#') {
            const qsizetype close = s.indexOf('#', i + 1);
            if (close < 0)
                Unterminated(s, i);
            double day;
            if (ParseJetDateTime(s.mid(i + 1, close - i - 1), day)) {
                tokens.append(DateToken(day));
                i = close + 1;
                continue;
            }
            if (IsIdChar(at(i + 1)))
                OtherParameter(s, i);
        } else if (IsDigit(c) || (c == '.' && IsDigit(at(i + 1)))) {
            j = NumberEnd(s, i);
            type = SqlToken::Number;
        } else if (c == ':' && IsIdChar(at(i + 1))) {
            while (j < n && IsIdChar(s[j]))
                ++j;
            type = SqlToken::Parameter;
        } else if (c == '?') {
            if (IsDigit(at(i + 1)))
                OtherParameter(s, i);
            type = SqlToken::Parameter;
        } else if ((c == '@' || c == '$') && IsIdChar(at(i + 1))) {
            OtherParameter(s, i);
        } else if (IsIdStart(c)) {
            while (j < n && IsIdChar(s[j]))
                ++j;
            type = SqlToken::Word;
        } else {
            // The signs of two characters: <> <= >= != == || << >>.
            const QChar next = at(i + 1);
            if ((c == '<' && (next == '>' || next == '=' || next == '<')) ||
                (c == '>' && (next == '=' || next == '>')) ||
                (next == '=' && (c == '!' || c == '=')) || (c == '|' && next == '|'))
                j = i + 2;
        }
        tokens.append(SqlToken{type, j == i + 1 && c.unicode() < 128 ? OneCharacter(c.unicode())
                                                                     : s.mid(i, j - i)});
        i = j;
    }
    return tokens;
}

QString SqlDialect::NameOf(const SqlToken& token) {
    QString name = token.Text;
    if (token.Type == SqlToken::Identifier)
        name = token.Text.startsWith('[') ? token.Text.mid(1, token.Text.size() - 2)
                                          : Unquote(token.Text, token.Text[0]);
    return StripDbSuffix(name);
}
