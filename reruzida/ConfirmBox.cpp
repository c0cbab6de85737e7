/*
 * Asks a question in a modal box with OK as the default. It returns true only when OK is chosen,
 * and false on Cancel or close.
 */
#include "reruzida/ConfirmBox.h"
#include "ui/ShowMessage.h"

namespace reruzida {

bool Confirm(const QString& caption, const QString& text, QWidget* parent) {
    TMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

} // namespace reruzida
