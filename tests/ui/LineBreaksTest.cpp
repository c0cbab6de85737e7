#include "ui/LineBreaks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The text's characters, without its blanks and line feeds.
std::string WithoutBlanks(QString text) {
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text.toStdString();
}

// Messages of the programs, each with the phrases that no line break may cut.
const struct {
    QString Text;
    QStringList Whole;
} Messages[] = {
    {"認証機コミュニケーションを使用しています。",
     {"認証機コミュニケーションを", "使用しています。"}},
    {"VODURAVIRIVE.MDB を置き換えられませんでした（フォルダに書き込めません）。"
     "フォルダに書き込めるようにしてください。",
     {"VODURAVIRIVE.MDB", "置き換えられませんでした", "（フォルダに書き込めません）。",
      "フォルダに", "書き込めるようにしてください。"}},
    {"読み込み中です　しばらくお待ちください・・・。",
     {"読み込み中です", "しばらくお待ちください・・・。"}},
    {"既に認証画像が登録されているユーザの個人コードは、変更できません。",
     {"既に", "認証画像が", "登録されている", "ユーザの", "個人コードは、", "変更できません。"}},
    {"リストアが完了していないため、データを開けませんでした。過去３ヶ月分のみをバックアップします"
     "。",
     {"リストアが", "完了していないため、", "データを", "開けませんでした。", "過去３ヶ月分の",
      "バックアップします。"}},
    {"データは /home/jimu/Zezoduzu/ENTRANCE_LOG2026_12.DB "
     "にあります。「戻す」を押すと元に戻ります。",
     {"データは", "/home/jimu/Zezoduzu/ENTRANCE_LOG2026_12.DB", "「戻す」を", "押すと",
      "戻ります。"}},
};

// At every width from that of the widest phrase to that of the whole text, each line fits and
// each phrase stays whole on one line, and the lines hold the whole text.
TEST(LineBreaks, KeepPhrasesWholeAtEveryWidth) {
    const QFontMetricsF metrics(QApplication::font());
    for (const auto& m : Messages) {
        SCOPED_TRACE(m.Text.toStdString());
        qreal widest = 0;
        for (const QString& phrase : m.Whole)
            widest = std::max(widest, metrics.horizontalAdvance(phrase));
        int breaks = 0;
        for (qreal width = widest; width <= metrics.horizontalAdvance(m.Text); width += 3) {
            SCOPED_TRACE(width);
            const QStringList lines = BreakLines(m.Text, metrics, width).split('\n');
            breaks += lines.size() - 1;
            EXPECT_EQ(WithoutBlanks(lines.join("")), WithoutBlanks(m.Text));
            for (const QString& line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
            for (const QString& phrase : m.Whole)
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                        [&](const QString& l) { return l.contains(phrase); }))
                    << phrase.toStdString() << " cut in " << lines.join(" / ").toStdString();
        }
        EXPECT_GT(breaks, 0);
    }
}

// A phrase wider than the line breaks where Unicode allows, or between two characters: no line
// is wider than asked, and nothing is lost. The text's own line feeds stay.
TEST(LineBreaks, APhraseWiderThanTheLineStillFits) {
    const QFontMetricsF metrics(QApplication::font());
    const QString path = "/home/nyutaishitsu/Zezoduzu/Reruzida/VODURAVIRIVE.MDB";
    const QString text = "削除できませんでした。\n" + path + " は使用中です。";
    const qreal width = metrics.horizontalAdvance("削除できませんでした。");
    const QStringList lines = BreakLines(text, metrics, width).split('\n');
    EXPECT_GT(lines.size(), 3);
    EXPECT_EQ(lines.first(), "削除できませんでした。");
    EXPECT_EQ(WithoutBlanks(lines.join("")), WithoutBlanks(text));
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
}

// Where a line may end, position by position: after punctuation and blanks, between words of
// different kinds, after a particle; never inside brackets or a word.
TEST(LineBreaks, PhraseBreaksOfAMessage) {
    const struct {
        QString Text;
        QString Broken;
    } cases[] = {
        {"認証機コミュニケーションが見つかりませんでした。",
         "認証機コミュニケーションが|見つかりませんでした。"},
        {"フォルダに書き込めません（使用中）。", "フォルダに|書き込めません|（使用中）。"},
        {"しばらくお待ち下さい・・・。", "しばらくお待ち下さい・・・。"},
        {"現在のデータは置き換えられ、元に戻すことは出来ません。",
         "現在の|データは|置き換えられ、|元に|戻すことは|出来ません。"},
        {"その後もう一度操作すると、この画面の内容で登録します。",
         "その後もう一度操作すると、|この画面の|内容で|登録します。"},
    };
    for (const auto& c : cases) {
        QString broken = c.Text;
        const QList<int> breaks = PhraseBreaks(c.Text);
        for (auto p = breaks.rbegin(); p != breaks.rend(); ++p)
            broken.insert(*p, '|');
        EXPECT_EQ(broken.toStdString(), c.Broken.toStdString());
    }
}

} // namespace
