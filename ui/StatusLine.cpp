#include "StatusLine.h"

#include <QSizeGrip>
#include <QStatusBar>

namespace {

// A status bar writes its message from this far in up to this far before its end, or up to a
// small gap before its size grip.
constexpr int MessageIndent = 6;
constexpr int MessageEndGap = 12;
constexpr int GripGap = 2;

} // namespace

QStatusBar* NewStatusLine(QWidget* parent, const QString& text) {
    auto* bar = new QStatusBar(parent);
    bar->showMessage(text);
    int grip = 0;
    if (const auto* sizeGrip = bar->findChild<QSizeGrip*>())
        grip = sizeGrip->sizeHint().width() + GripGap;
    bar->setMinimumWidth(MessageIndent + bar->fontMetrics().horizontalAdvance(text) +
                         std::max(MessageEndGap, grip));
    return bar;
}
