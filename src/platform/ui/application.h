#pragma once
// The application object: the connection to the display (Qt, offscreen in
// tests), the binding of the creating thread as the user-interface thread,
// and the clipboard. Start-up creates one where it initialises COM and OLE
// and destroys it where it uninitialises them.
#include <memory>

#include "platform/os/error.h"

namespace Platform::Ui {

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // S_OK, or why no application could be started (no display to connect to,
  // another application object alive); nothing else is set up then.
  HRESULT status() const { return status_; }

 private:
  HRESULT status_ = S_OK;
  bool owner_ = false;
};

}  // namespace Platform::Ui
