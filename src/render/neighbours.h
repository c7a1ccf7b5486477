#pragma once
// What the movie player asks of the windows above it: the user-interface
// loop that waits on its timer, and the mouse cursor. The window framework's
// owner installs it with a System::Installer. Until then nothing waits on
// the player's timer, so playback starts and stops but advances only when
// its tick is called by hand, and the cursor stays as it is.
#include <functional>

#include "platform/os/wait.h"

namespace Render {

class PlayerWindow {
 public:
  virtual ~PlayerWindow() = default;
  // The callback runs on the user-interface thread each time the handle is
  // signalled, until the handle is removed.
  virtual void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback) = 0;
  virtual void removeWaitHandle(Platform::HANDLE handle) = 0;
  // The working-in-background cursor while playing, the arrow otherwise.
  virtual void setPlayingCursor(bool playing) = 0;
};

struct Neighbours {
  PlayerWindow* window = nullptr;
};

Neighbours& neighbours();

}  // namespace Render
