#include "ShowMessage.h"

#include "ApplicationTitle.h"
#include "LineBreaks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace {

// The messages break their lines with CR, CR LF or LF; the box breaks only on LF.
QString WithLineFeeds(QString text) {
    return text.replace("\r\n", "\n").replace('\r', '\n');
}

// The width of a title bar's window icon and its minimise, maximise and close buttons, with the
// spaces between them and the caption.
constexpr int TitleBarButtonsWidth = 160;

// The width a window manager's title bar needs for the whole caption; they show it in bold.
int TitleBarWidth(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + TitleBarButtonsWidth;
}

} // namespace

TMessageBox::TMessageBox(Icon icon, const QString& title, const QString& text,
                         StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent), FLines(new QLabel(this)) {
    FLines->setObjectName("MessageLines");
    FLines->setTextFormat(Qt::PlainText);
    if (const auto* label = findChild<QLabel*>("qt_msgbox_label")) {
        FLines->setAlignment(label->alignment());
        FLines->setContentsMargins(label->contentsMargins());
        FLines->setIndent(label->indent());
        FLines->setTextInteractionFlags(label->textInteractionFlags());
    }
    FLines->setText(text);
    PutLinesInPlace();
}

// QMessageBox lays itself out anew when its icon or style changes: the lines take the place of
// its label again.
void TMessageBox::PutLinesInPlace() {
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    if (!label || !layout() || layout()->indexOf(label) < 0)
        return;
    delete layout()->replaceWidget(label, FLines);
    label->hide();
    FLines->show();
}

// QMessageBox sizes itself anew as it shows and on every layout request; the box takes its
// own size right after.
bool TMessageBox::event(QEvent* event) {
    const bool handled = QMessageBox::event(event);
    switch (event->type()) {
    case QEvent::Show:
        FitToText();
        // Placed again for the new size: centred over its owner, inside the screen.
        if (!event->spontaneous()) {
            adjustPosition(parentWidget());
            KeepInsideScreen();
        }
        break;
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        FitToText();
        break;
    default:
        break;
    }
    return handled;
}

void TMessageBox::FitToText() {
    if (!layout() || !isVisible())
        return;
    PutLinesInPlace();
    const QRect screenArea = screen()->availableGeometry();
    // Unbroken, the lines ask for the longest line of the message; the rest of the box is the
    // same either way.
    FLines->setText(text());
    layout()->invalidate();
    const int unbroken = layout()->totalMinimumSize().width();
    const int maxWidth = int(screenArea.width() * MaxScreenShare);
    int width = std::max(unbroken, std::min(TitleBarWidth(windowTitle()), maxWidth));
    if (unbroken > maxWidth) {
        width = maxWidth;
        // The longest line less what the box is too wide: the room left for the text. Should the
        // label measure the broken lines a pixel wider than the font's metrics do, they break
        // again for that much less.
        const QFontMetricsF metrics(FLines->font());
        qreal room = 0;
        for (const QString& line : text().split('\n'))
            room = std::max(room, metrics.horizontalAdvance(line));
        for (room -= unbroken - maxWidth; room > 0;) {
            FLines->setText(BreakLines(text(), metrics, room));
            layout()->invalidate();
            const int over = layout()->totalMinimumSize().width() - width;
            if (over <= 0)
                break;
            room -= over;
        }
    }
    layout()->activate();
    setFixedSize(width, std::min(layout()->totalMinimumSize().height(), screenArea.height()));
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    KeepInsideScreen();
}

void TMessageBox::KeepInsideScreen() {
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const int x = std::clamp(frame.left(), area.left(),
                             std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != frame.topLeft())
        move(x, y);
}

namespace {

// The box stands over the active window, unless that window is already closed and only waits
// to be deleted: it would take the box with it while the box is open.
QWidget* BoxOwner() {
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

} // namespace

int MessageBox(const QString& rawText, unsigned flags) {
    const QString text = WithLineFeeds(rawText);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("%s", qUtf8Printable(text));
        return IDOK;
    }
    const bool withCancel = (flags & MB_OKCANCEL) != 0;
    // Held through a guard: an owner deleted while the box is open deletes the box too, and
    // the answer is then a cancel.
    QPointer<TMessageBox> box = new TMessageBox(
        (flags & MB_ICONEXCLAMATION) == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                                           : QMessageBox::NoIcon,
        ApplicationTitle(), text,
        withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, BoxOwner());
    box->setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    const int answer = box->exec();
    delete box.data();
    return answer == QMessageBox::Ok ? IDOK : IDCANCEL;
}

void ShowMessage(const QString& text) {
    MessageBox(text, MB_OK);
}
