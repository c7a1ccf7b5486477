#include "app/startup.h"

#include "system/notice.h"

#include <mutex>
#include <utility>

#include "system/log.h"
#include "system/setup_problem.h"

namespace App {

namespace {

// Holds what the steps that ran leave to undo, and undoes it last to first.
class Scope {
 public:
  explicit Scope(std::size_t capacity) { undos_.reserve(capacity); }
  ~Scope() {
    // Reached while an exception unwinds: nothing may escape from here.
    while (!undos_.empty()) {
      try {
        popAndUndo();
      } catch (const std::exception& e) {
        reportException(e.what());
      }
    }
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  void start(const Step& step) {
    Undo undo = step.start();
    // Capacity is reserved, so keeping the undo cannot fail after the step ran.
    if (undo) undos_.push_back(std::move(undo));
  }

  void undoAll() {
    while (!undos_.empty()) popAndUndo();
  }

 private:
  void popAndUndo() {
    Undo undo = std::move(undos_.back());
    undos_.pop_back();
    undo();
  }

  std::vector<Undo> undos_;
};

struct HeldLine {
  const System::Log::Type* type;
  std::string tag;
  std::string message;
};

constexpr std::size_t kMaxHeldLines = 64;
std::mutex g_heldMutex;
std::vector<HeldLine> g_heldLines;

void holdLine(const System::Log::Type& type, const char* tag, const char* message) {
  if (type.level < System::Log::errorType.level) return;
  std::lock_guard lock(g_heldMutex);
  if (g_heldLines.size() < kMaxHeldLines) g_heldLines.push_back({&type, tag, message});
}

std::vector<HeldLine> takeHeldLines() {
  std::lock_guard lock(g_heldMutex);
  return std::exchange(g_heldLines, {});
}

}  // namespace

Step action(const char* name, std::function<void()> run) {
  return {name, [run = std::move(run)] {
            run();
            return Undo();
          }};
}

Step holdEarlyErrors() {
  return {"hold early errors", [] {
            takeHeldLines();
            System::Log::setHandler(&holdLine);
            System::Log::setMinimumLevel(System::Log::errorType.level);
            return Undo([] {
              if (System::Log::getHandler() == &holdLine) System::Log::setHandler(nullptr);
              for (const HeldLine& line : takeHeldLines()) {
                char text[System::Log::kBufferSize];
                System::Log::formatLine(text, line.type->name, line.tag.c_str(), line.message.c_str());
                std::fputs(text, stderr);
              }
            });
          }};
}

Step deliverEarlyErrors() {
  return action("deliver early errors", [] {
    for (const HeldLine& line : takeHeldLines()) System::Log::write(*line.type, line.tag.c_str(), line.message.c_str());
  });
}

void reportException(const std::string& text) { System::Notice::showException(text); }

namespace {
void show(const Frame& frame, const std::exception& e) {
  if (frame.showException)
    frame.showException(e.what());
  else
    reportException(e.what());
}
}  // namespace

int run(const std::vector<Step>& steps, const Frame& frame) {
  bool started = false;
  try {
    Scope scope(steps.size());
    for (const Step& step : steps) scope.start(step);
    started = true;
    try {
      if (frame.messageLoop) frame.messageLoop();
    } catch (const std::exception& e) {
      if (!frame.applicationException) throw;
      frame.applicationException(e);
    }
    if (frame.beforeRelease) frame.beforeRelease();
    scope.undoAll();
  } catch (const System::SetupProblem& e) {
    if (frame.showProblem)
      frame.showProblem(e.what());
    else
      show(frame, e);
  } catch (const std::exception& e) {
    show(frame, e);
  }
  return started ? 0 : 1;
}

}  // namespace App
