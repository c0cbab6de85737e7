#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// How long a test waits for a window that the code under test opens: several seconds, so that
// a loaded machine costs time, not the test.
inline constexpr int ModalWaitMs = 10000;

// Closes a modal window or popup as its close box would.
inline void CloseModalWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// Drives the window that the code under test opens and waits on (a modal dialog, a message
// box, a popup menu), for the life of the object: `act` runs once on the first window that
// `find` finds, looked for every 10 ms. When none comes within `waitMs`, the test fails and
// every modal window and popup that is up then or comes later is closed, so that the call that
// opened it returns; so is the window `act` leaves open after a fatal failure.
class TOnModalWindow {
public:
    TOnModalWindow(std::function<QWidget*()> find, std::function<void(QWidget*)> act,
                   int waitMs = ModalWaitMs)
        : FFind(std::move(find)), FAct(std::move(act)) {
        QObject::connect(&FPoll, &QTimer::timeout, [this] { Look(); });
        FPoll.start(10);
        FDeadline.setSingleShot(true);
        QObject::connect(&FDeadline, &QTimer::timeout, [this, waitMs] {
            if (FActed)
                return;
            ADD_FAILURE() << "no window came within " << waitMs << " ms";
            FClosing = true;
        });
        FDeadline.start(waitMs);
    }
    TOnModalWindow(const TOnModalWindow&) = delete;
    TOnModalWindow& operator=(const TOnModalWindow&) = delete;

    // `act` has run.
    bool Acted() const { return FActed; }

private:
    void Look() {
        if (FClosing) {
            for (QWidget* w :
                 {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
                if (w)
                    CloseModalWindow(w);
            return;
        }
        if (FActed)
            return;
        QPointer<QWidget> window = FFind();
        if (!window)
            return;
        FActed = true;
        FAct(window);
        if (::testing::Test::HasFatalFailure()) {
            FClosing = true;
            if (window && window->isVisible())
                CloseModalWindow(window);
        }
    }

    std::function<QWidget*()> FFind;
    std::function<void(QWidget*)> FAct;
    QTimer FPoll;
    QTimer FDeadline;
    bool FActed = false;
    bool FClosing = false;
};

// The same for the modal window of type T (a dialog, QMessageBox): `act` runs once it is the
// active modal window.
template <class T> class TOnModal : public TOnModalWindow {
public:
    explicit TOnModal(std::function<void(T*)> act, int waitMs = ModalWaitMs)
        : TOnModalWindow([] { return qobject_cast<T*>(QApplication::activeModalWidget()); },
                         [act = std::move(act)](QWidget* w) { act(static_cast<T*>(w)); }, waitMs) {}
};

// The same for the popup menu that the code under test pops up.
class TOnPopup : public TOnModalWindow {
public:
    explicit TOnPopup(std::function<void(QWidget*)> act, int waitMs = ModalWaitMs)
        : TOnModalWindow([] { return QApplication::activePopupWidget(); }, std::move(act), waitMs) {
    }
};
