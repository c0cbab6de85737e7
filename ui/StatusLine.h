#pragma once

#include <QStatusBar>
#include <QString>

// A screen's status line: a status bar across its foot that says what the screen is for. It
// asks for the width that shows the whole text beside its size grip, so the screen is never
// narrower than that.
QStatusBar* NewStatusLine(QWidget* parent, const QString& text);
