#pragma once

#include <QList>
#include <QString>

class QFontMetricsF;

// Where the programs' messages may break their lines, as a Japanese reader expects. Unicode's
// line-break rules (QTextBoundaryFinder::Line) allow a break between almost any two Japanese
// characters; of those, a phrase break also keeps whole
// - a bracket pair with what it holds ("（フォルダに書き込めません）"),
// - a word of kana, and the kana that follow a word ("使用しています", "書き込めません",
//   "コミュニケーションが", "「戻す」を"): hiragana never begin a line after a letter or a
//   closing bracket,
// - a word of kanji, katakana, numbers and letters ("認証画像", "個人コード", "３ヶ月分"), and
//   kanji joined by kana ("書き込み"): after hiragana a word of kanji or Latin letters begins a
//   new line only behind a particle ("を", "に", ...),
// - a word of Latin letters, digits and signs: a file name or a path.
// So a phrase break falls after punctuation and blanks, before a bracket, after hiragana before
// katakana, and after a particle.

// The positions (0 < p < size) at which a line of `text` may end so that no phrase is cut.
QList<int> PhraseBreaks(const QString& text);

// `text` with line feeds added so that no line is wider than `width`: at the last phrase break
// that fits; where a single phrase is wider, at the last place Unicode's rules allow; where
// even that is too wide, between two characters. Its own line feeds stay, and a line ends
// without the blanks it broke at.
QString BreakLines(const QString& text, const QFontMetricsF& metrics, qreal width);
