#pragma once
// The program's own windows beside its main windows (boxes, dialogs, file
// dialogs, pop-up lists and menus; internal to the UI layer), kept from
// leaving a main window stuck after they close:
// - a pop-up that opens takes the pointer from the display, and with it
//   the release of the press that opened it: a capture held then yields
//   (WM_CAPTURECHANGED), so that press ends instead of waiting for a
//   release that never comes;
// - a window that holds the activation gives it back to its owner as it
//   hides, as on the desktop the program was made for. Without a window
//   manager nobody else would, and the owner would count as inactive, its
//   next click only activating it.
class QObject;

namespace Platform::Ui {

// Watches every window of the application from now on; the watcher is a
// child of parent and ends with it.
void watchOwnedWindows(QObject* parent);

}  // namespace Platform::Ui
