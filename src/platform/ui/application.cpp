#include "platform/ui/application.h"

#include <QApplication>
#include <QObject>
#include <QSocketNotifier>

#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_map>

#include "platform/os/clipboard.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/clipboard_backend.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/owned_windows.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

struct WaitEntry {
  std::function<void()> callback;
  QSocketNotifier* notifier;
};

struct Loop {
  QApplication* app = nullptr;
  QObject* parent = nullptr;  // owns the notifiers
  std::unordered_map<HANDLE, WaitEntry> handles;
  std::exception_ptr error;
  bool quitting = false;
};

Loop* g_loop = nullptr;

void requestQuit(int code) {
  if (g_loop == nullptr) return;
  g_loop->quitting = true;
  QCoreApplication::exit(code);
}

// Whether Qt can reach a display; without one it would abort the process.
bool displayAvailable() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string name = platform != nullptr ? platform : "";
  name = name.substr(0, name.find(':'));
  if (name == "xcb") return set("DISPLAY");
  if (name.rfind("wayland", 0) == 0) return set("WAYLAND_DISPLAY");
  if (!name.empty()) return true;
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

QSocketNotifier* watch(int fd, std::function<void()> onReady) {
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, g_loop->parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onReady = std::move(onReady)] { onReady(); });
  return notifier;
}

void onWaitHandle(HANDLE handle) {
  if (g_loop == nullptr) return;
  auto it = g_loop->handles.find(handle);
  if (it == g_loop->handles.end() || !handle->tryConsume()) return;
  // A copy, so that a callback that removes its own handle still completes.
  const std::function<void()> callback = it->second.callback;
  runHandler(callback);
}

}  // namespace

Application::Application() {
  if (g_loop != nullptr) {
    status_ = hresultFromWin32(ERROR_BUSY);
    return;
  }
  if (!displayAvailable()) {
    status_ = hresultFromWin32(ERROR_NOT_READY);
    return;
  }
  if (!UiThread::bind()) {
    status_ = hresultFromWin32(getLastError());
    return;
  }
  static int argc = 1;
  static char name[] = "tavren2";
  static char* argv[] = {name, nullptr};
  g_loop = new Loop();
  g_loop->app = new QApplication(argc, argv);
  // The window service decides when the program ends, not the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  g_loop->parent = new QObject();
  watchOwnedWindows(g_loop->parent);
  watch(UiThread::sentFd(), [] { UiThread::dispatchSent(); });
  watch(UiThread::postedFd(),
        [] { runHandler([] { UiThread::dispatchPosted([] { return g_loop->quitting; }); }); });
  watch(UiThread::timerFd(), [] { runHandler([] { UiThread::dispatchTimers(); }); });
  Clipboard::setBackend(makeClipboardBackend());
  owner_ = true;
}

Application::~Application() {
  if (!owner_) return;
  destroyAllWindows();
  Clipboard::setBackend(nullptr);
  g_loop->handles.clear();
  delete g_loop->parent;
  // Tasks still queued are destroyed now, which frees what they carry.
  UiThread::unbind();
  // Input the display still queues (the move that setting the cursor makes,
  // when no loop ran after it) is delivered now, to no window: left queued
  // it would reach the next application, naming devices that are gone.
  QCoreApplication::processEvents();
  forgetInput();
  delete g_loop->app;
  delete g_loop;
  g_loop = nullptr;
}

int runMessageLoop() {
  if (g_loop == nullptr) return -1;
  int code = 0;
  // An exception kept by a handler that ran outside the loop ends it at once.
  if (!g_loop->error) {
    g_loop->quitting = false;
    code = QApplication::exec();
    g_loop->quitting = false;
  }
  if (g_loop->error) {
    std::exception_ptr error = g_loop->error;
    g_loop->error = nullptr;
    std::rethrow_exception(error);
  }
  return code;
}

void postQuitMessage(int code) {
  UiThread::post([code] { requestQuit(code); });
}

bool addWaitHandle(HANDLE handle, std::function<void()> callback) {
  if (g_loop == nullptr || handle == nullptr) return false;
  if (g_loop->handles.count(handle) != 0) return false;
  QSocketNotifier* notifier = watch(handle->fd(), [handle] { onWaitHandle(handle); });
  g_loop->handles.emplace(handle, WaitEntry{std::move(callback), notifier});
  return true;
}

void removeWaitHandle(HANDLE handle) {
  if (g_loop == nullptr) return;
  auto it = g_loop->handles.find(handle);
  if (it == g_loop->handles.end()) return;
  // The notifier may be the one whose signal is running now.
  it->second.notifier->setEnabled(false);
  it->second.notifier->deleteLater();
  g_loop->handles.erase(it);
}

std::size_t getWaitHandleCount() { return g_loop == nullptr ? 0 : g_loop->handles.size(); }

void runHandler(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    if (g_loop == nullptr) throw;
    if (!g_loop->error) g_loop->error = std::current_exception();
    requestQuit(-1);
  }
}

}  // namespace Platform::Ui
