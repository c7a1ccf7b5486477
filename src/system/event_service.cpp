#include "system/event_service.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/os/ui_thread.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/neighbours.h"
#include "system/notice.h"

namespace Event {

namespace {

// Hands a heap payload to the command that carries it: the command takes it
// over when it runs, and a command that never runs frees it. What shows a
// box goes with the boxes its thread gathers; a rethrow goes at once.
template <typename T>
bool postOwned(EventCommandType command, std::unique_ptr<T> payload) {
  auto handoff = std::make_shared<std::unique_ptr<T>>(std::move(payload));
  auto task = [command, handoff] {
    EventService* service = EventService::Get();
    if (service == nullptr) return;
    service->processEventCommandMessage(command, reinterpret_cast<std::int64_t>(handoff->release()));
  };
  if (command == EventCommandType::ThrowException) return Platform::UiThread::post(std::move(task));
  return System::Notice::post(std::move(task));
}

}  // namespace

EventService::EventService() = default;
EventService::~EventService() = default;

void EventService::processEventCommandMessage(EventCommandType command, std::int64_t param) {
  switch (command) {
    case EventCommandType::RenderVideo:
      onRenderVideo(Render::RenderTaskType::Preview, static_cast<int>(param));
      return;
    case EventCommandType::RenderAudio:
      onRenderAudio(Render::RenderTaskType::Preview, static_cast<int>(param));
      return;
    case EventCommandType::LoadWaveform:
      onLoadWaveform();
      return;
    case EventCommandType::ThrowException: {
      std::unique_ptr<System::Exception> heap(reinterpret_cast<System::Exception*>(param));
      const System::Exception copy = *heap;
      heap.reset();
      throw copy;
    }
    case EventCommandType::ShowException: {
      std::unique_ptr<System::Exception> heap(reinterpret_cast<System::Exception*>(param));
      const std::string text = heap->what();
      heap.reset();
      System::Notice::tellException(text);
      return;
    }
    case EventCommandType::ShowError: {
      std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(param));
      System::Notice::tellError(*text);
      return;
    }
    case EventCommandType::SetClipboardImage:
      System::Clipboard::setImage(*reinterpret_cast<const System::Clipboard::Image*>(param));
      return;
    case EventCommandType::OutputFileEnd:
      if (auto end = System::neighbours().outputFileEnd) end();
      return;
  }
  System::Log::warn("Event::EventService::processEventCommandMessage", "unknown EventCommandType.");
}

bool EventService::postEventCommand(EventCommandType command, std::int64_t param) {
  return Platform::UiThread::post([command, param] {
    if (EventService* service = EventService::Get()) service->processEventCommandMessage(command, param);
  });
}

bool EventService::postException(EventCommandType command, const std::exception& e) {
  return postOwned(command, std::make_unique<System::Exception>(e.what()));
}

bool EventService::postError(const std::wstring& text) {
  return postOwned(EventCommandType::ShowError, std::make_unique<std::wstring>(text));
}

namespace {
struct ShownOnce {
  std::mutex mutex;
  std::set<std::pair<std::uint64_t, std::wstring>> texts;
};
ShownOnce& shownOnce() {
  static ShownOnce shown;
  return shown;
}
std::atomic<std::uint64_t> g_userAct{0};

// Whether the text is shown for the first time in the round in this project.
bool firstShowing(const std::wstring& text, std::uint64_t round) {
  ShownOnce& shown = shownOnce();
  std::lock_guard lock(shown.mutex);
  return shown.texts.emplace(round, text).second;
}
}  // namespace

void EventService::postErrorOnce(const std::wstring& text, std::uint64_t round) {
  if (!firstShowing(text, round)) return;
  if (!postError(text)) System::Notice::showTranslatedError(text);
}

void EventService::postWarningOnce(const std::wstring& text, std::uint64_t round) {
  if (firstShowing(text, round)) System::Notice::postWarning(text);
}

void EventService::beginUserAct() { g_userAct.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t EventService::userAct() { return g_userAct.load(std::memory_order_relaxed); }

void EventService::forgetErrorsShownOnce() {
  ShownOnce& shown = shownOnce();
  std::lock_guard lock(shown.mutex);
  shown.texts.clear();
}

bool EventService::sendClipboardImage(const System::Clipboard::Image& image) {
  const auto param = reinterpret_cast<std::int64_t>(&image);
  return Platform::UiThread::send([param] {
    if (EventService* service = EventService::Get())
      service->processEventCommandMessage(EventCommandType::SetClipboardImage, param);
  });
}

bool EventService::postClipboardImage(std::shared_ptr<const System::Clipboard::Image> image) {
  if (!image) return false;
  return Platform::UiThread::post([image] {
    if (EventService* service = EventService::Get())
      service->processEventCommandMessage(EventCommandType::SetClipboardImage, reinterpret_cast<std::int64_t>(image.get()));
  });
}

}  // namespace Event
