#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// The first message number a program may give its own window messages.
constexpr int WM_USER = 0x0400;

// A window message inside the program: its number and two parameters. A window takes it
// in its event handler (TMessageEvent::From) and may set Result for a sender.
class TMessageEvent : public QEvent {
public:
    TMessageEvent(QEvent::Type type, int msg, WPARAM wParam, LPARAM lParam);
    Q_DISABLE_COPY(TMessageEvent)

    // The event types of posted and of sent messages.
    static QEvent::Type PostedType();
    static QEvent::Type SentType();
    // The message an event carries, or null when it carries none.
    static TMessageEvent* From(QEvent* event);

    const int Msg;
    const WPARAM WParam;
    const LPARAM LParam;
    LRESULT Result = 0;
};

// Queues the message for the window and returns at once; the way between threads.
void PostMessage(QObject* window, int msg, WPARAM wParam, LPARAM lParam);
// Delivers the message to a window of the calling thread at once and returns its Result.
// Other threads post: a thread that waited for the window's could hold it up as it stops.
LRESULT SendMessage(QObject* window, int msg, WPARAM wParam, LPARAM lParam);
