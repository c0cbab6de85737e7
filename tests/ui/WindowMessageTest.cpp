/*
 * Checks that PostMessage queues a message for the event loop while SendMessage delivers it at
 * once and returns the answer, using a QObject that records each TMessageEvent and answers wParam
 * + lParam.
 */
#include "ui/WindowMessage.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A window that notes every message it gets and answers with wParam + lParam.
class TNotingWindow : public QObject {
public:
    QList<int> Messages;

protected:
    bool event(QEvent* event) override {
        if (auto* message = TMessageEvent::From(event)) {
            Messages.append(message->Msg);
            message->Result = LRESULT(message->WParam) + message->LParam;
            return true;
        }
        return QObject::event(event);
    }
};

TEST(WindowMessage, PostQueuesAndSendOnTheSameThreadDelivers) {
    TNotingWindow window;
    PostMessage(&window, WM_USER + 1, 0, 0);
    EXPECT_TRUE(window.Messages.isEmpty());
    // Sent with 3 and 4, the answer is 7, while the posted message still waits for processEvents.
    EXPECT_EQ(SendMessage(&window, WM_USER + 2, 3, 4), 7);
    EXPECT_EQ(window.Messages, QList<int>{WM_USER + 2});
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Messages, (QList<int>{WM_USER + 2, WM_USER + 1}));
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
}

} // namespace
