#include "platform/os/clipboard.h"

#include <mutex>
#include <thread>

#include "platform/os/error.h"

namespace Platform::Clipboard {

namespace {

// The mutex guards the state only; the backend is called without it, since
// it may have to reach the user-interface thread.
struct State {
  std::mutex mutex;
  std::shared_ptr<Backend> backend;
  bool open = false;
  std::thread::id holder;
  bool changed = false;
  std::map<std::uint32_t, Data> pending;
};

State& state() {
  static State s;
  return s;
}

// True when the calling thread holds the clipboard open.
bool holding(State& s) {
  if (s.open && s.holder == std::this_thread::get_id()) return true;
  setLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

}  // namespace

void setBackend(std::shared_ptr<Backend> backend) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.backend = std::move(backend);
}

bool open() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.backend == nullptr) {
    setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (s.open) {
    if (s.holder == std::this_thread::get_id()) return true;
    setLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  s.open = true;
  s.holder = std::this_thread::get_id();
  s.changed = false;
  s.pending.clear();
  return true;
}

bool close() {
  State& s = state();
  std::shared_ptr<Backend> backend;
  std::map<std::uint32_t, Data> contents;
  bool changed;
  {
    std::lock_guard lock(s.mutex);
    if (!holding(s)) return false;
    backend = s.backend;
    changed = s.changed;
    contents.swap(s.pending);
  }
  const bool ok = !changed || backend == nullptr || backend->put(contents);
  {
    std::lock_guard lock(s.mutex);
    s.open = false;
    s.changed = false;
  }
  if (!ok) setLastError(ERROR_ACCESS_DENIED);
  return ok;
}

bool empty() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!holding(s)) return false;
  s.pending.clear();
  s.changed = true;
  return true;
}

bool isFormatAvailable(std::uint32_t format) {
  State& s = state();
  std::shared_ptr<Backend> backend;
  {
    std::lock_guard lock(s.mutex);
    backend = s.backend;
  }
  return backend != nullptr && backend->hasFormat(format);
}

bool setData(std::uint32_t format, Data data) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!holding(s)) return false;
  s.pending[format] = std::move(data);
  s.changed = true;
  return true;
}

bool getData(std::uint32_t format, Data& data) {
  State& s = state();
  std::shared_ptr<Backend> backend;
  {
    std::lock_guard lock(s.mutex);
    if (!holding(s)) return false;
    backend = s.backend;
  }
  if (backend != nullptr && backend->get(format, data)) return true;
  setLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace Platform::Clipboard
