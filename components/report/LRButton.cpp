/*
 * Push button that runs its OnClick handler on each click and shows the message of any thrown
 * Exception in a warning box, so it does not leave the slot.
 */
#include "LRButton.h"

#include "ui/ApplicationTitle.h"
#include "ui/ShowMessage.h"

TLRButton::TLRButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Not auto-default: each screen handles Enter itself.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TLRButton::Click);
}

void TLRButton::Click() {
    if (!OnClick)
        return;
    try {
        OnClick(this);
    } catch (const Exception& e) {
        LRMessage(window(), e.Message());
    }
}

void LRMessage(QWidget* parent, const QString& text) {
    TMessageBox box(QMessageBox::Warning, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}
