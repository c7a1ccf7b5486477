#pragma once
// What the window's render target and the application object use of the
// windows (internal to the UI layer).
#include <QRegion>

#include <memory>

#include "platform/d2d/d2d.h"
#include "platform/ui/window.h"

namespace Platform::Ui {

// The bitmap the display shows as the window's client area (none: black).
void setWindowSurface(HWND window, std::shared_ptr<D2d::Bitmap> surface);
// Shows the part of the surface that changed (surface pixels) now.
void presentWindow(HWND window, const QRegion& changed);
// The client size in device pixels.
D2d::SizeU windowClientSize(HWND window);
// Destroys every window still alive, before the display goes.
void destroyAllWindows();

}  // namespace Platform::Ui
