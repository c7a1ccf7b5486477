#pragma once
// The user-interface thread's loop, on the display's event loop. Besides
// window events it runs the tasks posted and sent to the thread, its thread
// timers, and the callbacks of registered wait handles. Input, posted tasks
// and every signalled handle are served on each turn of the loop, so a busy
// handle cannot starve the rest.
//
// Everything here is called on the user-interface thread, except
// postQuitMessage.
#include <cstddef>
#include <functional>

#include "platform/os/wait.h"

namespace Platform::Ui {

// Runs until postQuitMessage and returns its code (-1 without an
// application object). An exception thrown by a task, a timer, a wait-handle
// callback or a handler run through runHandler ends the loop and is rethrown
// here.
int runMessageLoop();
// Ends the loop once the tasks posted before it have run; callable from any
// thread. Tasks posted after it stay queued.
void postQuitMessage(int code);

// Registers a handle whose callback runs on this thread each time a wait on
// it is satisfied (an auto-reset handle is consumed first). A handle that is
// registered already keeps its first callback; false then, and false without
// an application object. Changes made from inside a callback take effect for
// the next signal; a callback that removes its own handle still completes.
bool addWaitHandle(HANDLE handle, std::function<void()> callback);
void removeWaitHandle(HANDLE handle);
std::size_t getWaitHandleCount();

// Runs fn as a handler of the loop: an exception it throws is kept, the loop
// ends and runMessageLoop rethrows it. For code that the display calls back.
void runHandler(const std::function<void()>& fn);

}  // namespace Platform::Ui
