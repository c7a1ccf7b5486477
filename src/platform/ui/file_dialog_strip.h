#pragma once
// The settings strip under the save dialog (internal to the UI layer): a
// text and a button that keep to the dialog's own Save button.
#include <QDialog>

#include "platform/ui/message_box.h"

namespace Platform::Ui {

// Adds the strip as a new bottom row of the dialog (laid out by a grid,
// its accept button in a button box). The button and the text
// take the Save button's font and height (the button also its width); the
// row is that height plus 16 pixels. The button stays under the Save
// button's left edge, and the text stretches from the row's left edge to 8
// pixels before the button. Pressing the button reads the text again.
// An exception from a press closes the dialog as cancelled and waits for
// rethrowFileDialogStripError: none may pass through the dialog's loop.
void attachFileDialogStrip(QDialog& dialog, FileDialogStrip& strip);
// Rethrows what a press of the dialog's strip threw; nothing otherwise.
void rethrowFileDialogStripError(QDialog& dialog);

}  // namespace Platform::Ui
