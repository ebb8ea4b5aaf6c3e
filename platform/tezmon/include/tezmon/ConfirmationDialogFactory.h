#pragma once
#include <QString>

class ConfirmationDialog;
class QWidget;

namespace ConfirmationDialogFactory {

// A new, empty dialog; the caller decides how it is shown and when it goes.
ConfirmationDialog *getConfirmationDialog(QWidget *parent);
// Shows a message with one "OK" button; it deletes itself when dismissed.
ConfirmationDialog *showOKDialog(const QString &title, const QString &text);

} // namespace ConfirmationDialogFactory
