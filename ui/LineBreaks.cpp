#include "LineBreaks.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

enum class TScript { Hiragana, Katakana, Kanji, Alnum, Other };

TScript ScriptOf(QChar c) {
    const char16_t u = c.unicode();
    // The counters "ヶ" and "ヵ" and the marks "々" and "〆" stand in words of kanji ("３ヶ月").
    if (u == u'ヶ' || u == u'ヵ' || u == u'々' || u == u'〆' || c.script() == QChar::Script_Han)
        return TScript::Kanji;
    if (u >= 0x3041 && u <= 0x309F)
        return TScript::Hiragana;
    if ((u >= 0x30A0 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) ||
        (u >= 0xFF66 && u <= 0xFF9F))
        return TScript::Katakana;
    return c.isLetterOrNumber() ? TScript::Alnum : TScript::Other;
}

// Whether the hiragana before `p` end a phrase, so that the word after them may begin a line: a
// particle, but not the "の" of "この", "その", "あの", "どの", which belong to the next word
// ("その後").
bool EndsWithParticle(const QString& text, int p) {
    if (!QStringView(u"がをにはでともへのやかてば").contains(text[p - 1]))
        return false;
    const bool demonstrative = text[p - 1] == u'の' && p >= 2 &&
                               QStringView(u"こそあど").contains(text[p - 2]) &&
                               (p < 3 || ScriptOf(text[p - 3]) != TScript::Hiragana);
    return !demonstrative;
}

const QString OpeningBrackets = "（「『【〔［｛〈《([{";
const QString ClosingBrackets = "）」』】〕］｝〉》)]}";

// Whether the phrase rules keep the characters before and after `p` on one line.
bool JoinsPhrase(const QString& text, int p) {
    const QChar before = text[p - 1];
    const QChar after = text[p];
    // A file name, a path or a number with its signs is one word.
    const auto latin = [](QChar c) { return !c.isSpace() && c.unicode() < 0x2E80; };
    if (latin(before) && latin(after))
        return true;
    const TScript a = ScriptOf(before);
    const TScript b = ScriptOf(after);
    if (b == TScript::Hiragana)
        return a != TScript::Other || ClosingBrackets.contains(before);
    const auto word = [](TScript s) { return s != TScript::Hiragana && s != TScript::Other; };
    // Kanji, katakana, numbers and letters side by side make one word ("個人コード", "３ヶ月").
    if (word(a) && word(b))
        return true;
    // A loanword may begin a line after any hiragana, a word of kanji only after a particle.
    if (a == TScript::Hiragana && word(b) && b != TScript::Katakana)
        return !EndsWithParticle(text, p);
    return false;
}

// For each position, whether it lies inside a bracket pair (after its opening bracket, up to
// its closing one). An opening bracket that nothing closes holds nothing.
QList<bool> InsideBrackets(const QString& text) {
    QList<bool> inside(text.size() + 1, false);
    QList<int> open;
    for (int i = 0; i < text.size(); ++i) {
        if (OpeningBrackets.contains(text[i])) {
            open << i;
            continue;
        }
        const int kind = ClosingBrackets.indexOf(text[i]);
        if (kind < 0)
            continue;
        // The innermost opening bracket of the same kind closes here, with those inside it.
        for (int k = open.size() - 1; k >= 0; --k) {
            if (OpeningBrackets.indexOf(text[open[k]]) != kind)
                continue;
            for (int p = open[k] + 1; p <= i; ++p)
                inside[p] = true;
            open.resize(k);
            break;
        }
    }
    return inside;
}

// The positions inside `text` that a boundary finder of `type` reports; of line boundaries,
// those where a line may end.
QList<int> Boundaries(const QString& text, QTextBoundaryFinder::BoundaryType type) {
    QList<int> positions;
    QTextBoundaryFinder finder(type, text);
    for (int p = finder.toNextBoundary(); p > 0 && p < text.size(); p = finder.toNextBoundary())
        if (type != QTextBoundaryFinder::Line ||
            (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity))
            positions << p;
    return positions;
}

QList<int> LineOpportunities(const QString& text) {
    return Boundaries(text, QTextBoundaryFinder::Line);
}

// Unicode's rules keep "/" on the line before it, also after a blank; a path may begin a line
// there all the same.
bool StartsPathAfterBlank(const QString& text, int p) {
    return text[p - 1].isSpace() && (text[p] == '/' || text[p] == '\\');
}

QString WithoutTrailingBlanks(QString line) {
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

// The last of `positions` after `start` up to which the line fits, or -1.
int LastFitting(const QString& text, int start, const QList<int>& positions,
                const QFontMetricsF& metrics, qreal width) {
    int found = -1;
    for (int p : positions) {
        if (p <= start)
            continue;
        if (metrics.horizontalAdvance(WithoutTrailingBlanks(text.mid(start, p - start))) > width)
            break;
        found = p;
    }
    return found;
}

QStringList BreakParagraph(const QString& text, const QFontMetricsF& metrics, qreal width) {
    const QList<QList<int>> choices = {PhraseBreaks(text), LineOpportunities(text),
                                       Boundaries(text, QTextBoundaryFinder::Grapheme)};
    QStringList lines;
    int start = 0;
    while (metrics.horizontalAdvance(WithoutTrailingBlanks(text.mid(start))) > width) {
        int end = -1;
        for (const QList<int>& positions : choices)
            if ((end = LastFitting(text, start, positions, metrics, width)) > 0)
                break;
        if (end < 0) {
            // Not even one character fits: it takes a line of its own.
            const QList<int>& characters = choices.last();
            auto next = std::upper_bound(characters.begin(), characters.end(), start);
            if (next == characters.end())
                break;
            end = *next;
        }
        lines << WithoutTrailingBlanks(text.mid(start, end - start));
        start = end;
    }
    lines << text.mid(start);
    return lines;
}

} // namespace

QList<int> PhraseBreaks(const QString& text) {
    QList<bool> opportunity(text.size() + 1, false);
    for (int p : LineOpportunities(text))
        opportunity[p] = true;
    const QList<bool> inside = InsideBrackets(text);
    QList<int> breaks;
    for (int p = 1; p < text.size(); ++p)
        if ((opportunity[p] || StartsPathAfterBlank(text, p)) && !inside[p] &&
            !JoinsPhrase(text, p))
            breaks << p;
    return breaks;
}

QString BreakLines(const QString& text, const QFontMetricsF& metrics, qreal width) {
    QStringList lines;
    for (const QString& paragraph : text.split('\n'))
        lines << BreakParagraph(paragraph, metrics, width);
    return lines.join('\n');
}
