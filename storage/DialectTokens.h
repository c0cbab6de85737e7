#pragma once

#include "Dialect.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

// What the dialect's passes share: tests of a token (a word, a sign, a name) and walks over a
// statement's tokens (its significant ones, brackets, top-level commas and words). Each pass
// asks them of every token of every statement, so they are inline.
namespace DialectTokens {

// A pass that has walked `count` tokens: every SqlDialectCheck::CheckStep of them, the reading
// may be stopped (SqlDialectCheck).
inline void Tick(qsizetype count) {
    if ((count & (SqlDialectCheck::CheckStep - 1)) == SqlDialectCheck::CheckStep - 1)
        SqlDialectCheck::Run();
}

// Digits of a number are ASCII ones only, as SQLite reads them: a full-width or Arabic-Indic
// digit is a character of a name.
inline bool IsDigit(QChar c) {
    return c >= '0' && c <= '9';
}

inline QString Unquote(const QString& text, QChar quote) {
    QString inner = text.mid(1, text.size() - 2);
    return inner.replace(QString(2, quote), QString(quote));
}

inline QString StripDbSuffix(const QString& name) {
    return name.endsWith(".DB", Qt::CaseInsensitive) ? name.left(name.size() - 3) : name;
}

// `word` is upper-case ASCII.
inline bool IsWord(const SqlToken& t, const char* word) {
    if (t.Type != SqlToken::Word)
        return false;
    // ASCII letters are compared as they are, without an upper-cased copy; other letters may
    // upper-case to ASCII ones (ı, ß, ligatures), so a word with one takes the copy. A
    // difference before the first of them decides: nothing before it changes its length.
    const QString& text = t.Text;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.toUpper() == QLatin1StringView(word);
        if (word[i] == 0 || (c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c) != char16_t(word[i]))
            return false;
    }
    return word[i] == 0;
}

// The token is one of the words (upper-case ASCII), compared as IsWord compares. Each word
// of a statement is asked against several lists in each of the dialect's passes: an ASCII word
// is upper-cased once here and compared as bytes.
inline bool IsAnyWord(const SqlToken& t, std::initializer_list<const char*> words) {
    if (t.Type != SqlToken::Word)
        return false;
    constexpr qsizetype Longest = 15;
    char upper[Longest + 1];
    const qsizetype n = t.Text.size();
    qsizetype i = 0;
    for (; i < n && i < Longest; ++i) {
        const char16_t c = t.Text[i].unicode();
        if (c >= 0x80)
            break;
        upper[i] = char(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    if (i == n) {
        upper[n] = 0;
        return std::any_of(words.begin(), words.end(), [&](const char* w) {
            return w[0] == upper[0] && std::strcmp(w, upper) == 0;
        });
    }
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return IsWord(t, w); });
}

// `s` is ASCII, compared character by character: the passes ask each sign of a statement.
inline bool IsSymbol(const SqlToken& t, const char* s) {
    if (t.Type != SqlToken::Symbol)
        return false;
    const QString& text = t.Text;
    qsizetype i = 0;
    for (; i < text.size(); ++i)
        if (s[i] == 0 || text[i].unicode() != char16_t(s[i]))
            return false;
    return s[i] == 0;
}

inline bool IsName(const SqlToken& t) {
    return t.Type == SqlToken::Word || t.Type == SqlToken::Identifier;
}

// The next significant token at or after `i`, or -1.
inline int NextSignificantFrom(const QList<SqlToken>& tokens, int i) {
    while (i < tokens.size() && tokens[i].Type == SqlToken::Space)
        Tick(++i);
    return i < tokens.size() ? i : -1;
}

// Indexes of the tokens that are not blanks.
inline QList<int> Significant(const QList<SqlToken>& tokens) {
    QList<int> result(tokens.size());
    int* out = result.data();
    int count = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        Tick(i);
        if (tokens[i].Type != SqlToken::Space)
            out[count++] = i;
    }
    result.resize(count);
    return result;
}

// The text of parameter `number`, "?n", and of a number lifted as a real, "CAST(?n AS REAL)":
// shared for the first hundred, as each row of an insert names its parameters anew.
inline QString ParameterText(int number, bool real = false) {
    static const auto texts = [] {
        std::array<std::array<QString, 2>, 100> all;
        for (int n = 0; n < 100; ++n)
            all[n] = {"?" + QString::number(n), "CAST(?" + QString::number(n) + " AS REAL)"};
        return all;
    }();
    if (number >= 0 && number < 100)
        return texts[number][real];
    const QString text = "?" + QString::number(number);
    return real ? "CAST(" + text + " AS REAL)" : text;
}

// The value expressions between top-level commas of tokens[from, to), as index ranges.
inline QList<QPair<int, int>> SplitTopLevel(const QList<SqlToken>& tokens, int from, int to) {
    QList<QPair<int, int>> parts;
    int depth = 0, start = from;
    for (int i = from; i < to; ++i) {
        Tick(i);
        const SqlToken& t = tokens[i];
        depth += IsSymbol(t, "(") ? 1 : IsSymbol(t, ")") ? -1 : 0;
        if (depth == 0 && IsSymbol(t, ",")) {
            parts.append({start, i});
            start = i + 1;
        }
    }
    parts.append({start, to});
    return parts;
}

// The index of the ")" that closes the "(" at `open`, or -1.
inline int Closing(const QList<SqlToken>& tokens, int open) {
    int depth = 0;
    for (int i = open; i < tokens.size(); ++i) {
        Tick(i);
        depth += IsSymbol(tokens[i], "(") ? 1 : IsSymbol(tokens[i], ")") ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return -1;
}

// The text names one of the functions the date conditions are rewritten from (UseDateRanges).
inline bool CallsDateFunctions(const QList<SqlToken>& tk) {
    qsizetype walked = 0;
    return std::any_of(tk.cbegin(), tk.cend(), [&walked](const SqlToken& t) {
        Tick(walked++);
        return IsAnyWord(t, {"CDBL", "YEAR", "MONTH", "DAY"});
    });
}

inline bool IsComparison(const SqlToken& t) {
    static const QSet<QString> ops = {"=", "==", "<>", "!=", "<", "<=", ">", ">="};
    return t.Type == SqlToken::Symbol && ops.contains(t.Text);
}

// The index (in `sig`) of the first word `word` at bracket depth 0 from sig[from], or -1.
inline int TopLevelWord(const QList<SqlToken>& tk, const QList<int>& sig, int from,
                        const char* word) {
    int depth = 0;
    for (int k = from; k < sig.size(); ++k) {
        Tick(k);
        depth += IsSymbol(tk[sig[k]], "(") ? 1 : IsSymbol(tk[sig[k]], ")") ? -1 : 0;
        if (depth == 0 && IsWord(tk[sig[k]], word))
            return k;
    }
    return -1;
}

} // namespace DialectTokens
