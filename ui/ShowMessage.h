#pragma once

#include <QMessageBox>
#include <QString>

class QLabel;

// Buttons and icon of MessageBox, as the screens ask for them.
enum : unsigned { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ICONEXCLAMATION = 0x30 };
// The button that closed a MessageBox.
enum : int { IDOK = 1, IDCANCEL = 2 };

// A modal message box with the application's title: OK, or OK and Cancel, with or without
// the exclamation icon. A carriage return, alone or before a line feed, breaks the line as a
// line feed does. Closing the box any other way answers IDCANCEL (IDOK for OK alone).
// Without a QApplication (a program without screens) the text goes to the log and the
// answer is IDOK.
int MessageBox(const QString& text, unsigned flags = MB_OK);

// A message box with the application's title and an OK button.
void ShowMessage(const QString& text);

// The programs' message box: as wide as its longest line needs, up to MaxScreenShare of the
// screen's width, beyond which its lines break where Japanese allows (BreakLines); tall enough
// for every line; wide enough for its whole title beside the title bar's icon and buttons; and
// inside the screen. Left to itself, QMessageBox wraps at about half a screen, between any two
// Japanese characters, and allows the title only 50 px more than the text.
//
// The lines show in a label of the box's own, MessageLines, in the place of QMessageBox's; that
// one stays hidden and keeps the message as given, which text() answers.
class TMessageBox : public QMessageBox {
    Q_OBJECT
public:
    static constexpr double MaxScreenShare = 0.6;

    TMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void PutLinesInPlace();
    void FitToText();
    void KeepInsideScreen();

    QLabel* FLines;
};
