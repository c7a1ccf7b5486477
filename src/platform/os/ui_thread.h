#pragma once
// The user-interface thread's message queue: tasks posted to it from any
// thread, tasks sent to it synchronously, and its thread timers.
//
// One thread at a time is bound as the user-interface thread (the UI layer's
// application object binds the thread that creates it). The UI loop watches
// the three descriptors below and calls the matching dispatch function.
//
// Sent tasks run before posted ones and also while the user-interface
// thread blocks in any wait of this layer (wait.h, rwlock.h), so a send from
// a worker completes even when the user-interface thread is waiting for that
// worker. A send from the user-interface thread runs the task at once.
#include <cstdint>
#include <functional>

namespace Platform::UiThread {

using Task = std::function<void()>;
using TimerProc = void (*)(std::uintptr_t id);

// Makes the calling thread the user-interface thread. False (ERROR_BUSY) when
// another thread is bound.
bool bind();
// Releases the binding (only from the bound thread). Posted tasks still
// queued are destroyed unrun; pending sends return false to their senders;
// every thread timer is killed.
void unbind();
bool isBound();
bool isCurrent();

// Queues a task for the user-interface thread. False (ERROR_INVALID_THREAD_ID)
// when no thread is bound; the task is then destroyed unrun.
bool post(Task task);
// Runs the task on the user-interface thread and returns when it has run.
// An exception thrown by the task is rethrown to the sender. False when no
// thread is bound or the binding ends before the task ran.
bool send(Task task);

// Descriptors that become readable when there is work of that kind.
int postedFd();
int sentFd();
int timerFd();

// Runs every task sent so far (bound thread only).
void dispatchSent();
// Runs the tasks posted so far one by one, until stop() answers true after
// a task; tasks left behind, and tasks posted meanwhile, stay queued (and
// signalled) for the next run.
void dispatchPosted(const std::function<bool()>& stop = {});
// Calls the procedure of every thread timer that is due.
void dispatchTimers();

// A modal loop (a box's, a dialog's, a menu's) runs on the user-interface
// thread while one of these lives there; posted tasks run inside it. The
// UI layer opens one around each such loop (and around what its test mode
// runs in place of one).
class ModalLoop {
 public:
  ModalLoop();
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
};
bool inModalLoop();
// Runs the task now when no modal loop runs, else posts it once the
// outermost one has ended: what must not open inside another window's
// loop waits for it. User-interface thread only.
void afterModalLoops(Task task);

// Thread timers of the user-interface thread. setTimer with id 0 creates a
// timer and returns its new id; with the id of a running timer it re-arms
// that timer with the new interval and procedure and returns the id. 0 on
// failure (not the bound thread: ERROR_INVALID_THREAD_ID). The first tick is
// one interval after the call; a tick that finds its timer late is not
// repeated.
std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t milliseconds, TimerProc proc);
// False (ERROR_INVALID_PARAMETER) for an id that is not running.
bool killTimer(std::uintptr_t id);

}  // namespace Platform::UiThread
