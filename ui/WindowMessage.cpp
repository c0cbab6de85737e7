/*
 * Carries window messages as Qt events. PostMessage queues a heap event of the posted type, which
 * Qt's event loop delivers and then deletes. SendMessage delivers a stack event of the sent type
 * at once and returns the Result the handler set. From accepts both types, so a handler treats
 * posted and sent messages alike.
 */
#include "WindowMessage.h"

#include <QCoreApplication>
#include <QThread>

TMessageEvent::TMessageEvent(QEvent::Type type, int msg, WPARAM wParam, LPARAM lParam)
    : QEvent(type), Msg(msg), WParam(wParam), LParam(lParam) {}

QEvent::Type TMessageEvent::PostedType() {
    // Registered once, on the first call; posted and sent messages get different numbers.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type TMessageEvent::SentType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

TMessageEvent* TMessageEvent::From(QEvent* event) {
    if (event->type() != PostedType() && event->type() != SentType())
        return nullptr;
    // The cast relies on every event of these two types being a TMessageEvent.
    return static_cast<TMessageEvent*>(event);
}

void PostMessage(QObject* window, int msg, WPARAM wParam, LPARAM lParam) {
    if (window)
        QCoreApplication::postEvent(
            window, new TMessageEvent(TMessageEvent::PostedType(), msg, wParam, lParam));
}

LRESULT SendMessage(QObject* window, int msg, WPARAM wParam, LPARAM lParam) {
    if (!window)
        return 0;
    Q_ASSERT(window->thread() == QThread::currentThread()); // other threads post
    // On the stack: sendEvent returns only after the handler has run, so Result can still be read
    // here.
    TMessageEvent event(TMessageEvent::SentType(), msg, wParam, lParam);
    QCoreApplication::sendEvent(window, &event);
    return event.Result;
}
