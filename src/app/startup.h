#pragma once
// Start-up and shutdown of the program. Start-up is a list of steps run in
// order; each step may leave something to undo, and the start-up scope undoes
// those in exactly the reverse order, both at a normal shutdown and while an
// exception unwinds. A service is one step: acquired when its step runs,
// released when the scope undoes it.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/installer.h"
#include "system/service.h"

namespace App {

using Undo = std::function<void()>;

struct Step {
  const char* name;
  // Runs the step; returns what undoes it at shutdown, or an empty function.
  std::function<Undo()> start;
};

template <typename T>
Step service(const char* name) {
  return {name, [] {
            System::acquire<T>();
            return Undo(&System::release<T>);
          }};
}

// A window built once that lives until shutdown.
template <typename T>
Step window(const char* name) {
  return {name, [] {
            auto built = std::make_shared<std::unique_ptr<T>>(std::make_unique<T>());
            return Undo([built] { built->reset(); });
          }};
}

// A step with nothing to undo.
Step action(const char* name, std::function<void()> run);

// A step that installs an entry of a port (an area's neighbours.h) until
// shutdown.
template <typename Entry, typename Value>
Step install(const char* name, Entry& entry, Value value) {
  return {name, [&entry, value] {
            auto installed = std::make_shared<System::Installer>(entry, value);
            return Undo([installed] { installed->remove(); });
          }};
}

// What surrounds the steps: the message loop, the handler of an exception
// that escapes it, the shutdown work that runs before any release, and the
// error box.
struct Frame {
  std::function<void()> messageLoop;
  std::function<void(const std::exception&)> applicationException;
  std::function<void()> beforeRelease;
  std::function<void(const std::string& text)> showException;
  // A failure the user mends outside the program (System::SetupProblem):
  // shown in the plain error box; without it, as an exception.
  std::function<void(const std::string& text)> showProblem;
};

// Runs the steps, the loop and the shutdown inside one handler: an exception
// from a step, the shutdown work or a release unwinds the scope first and is
// then shown. Returns the process's exit status: 1 when a step failed, so
// that whoever started the program sees that it never ran, else 0.
int run(const std::vector<Step>& steps, const Frame& frame);

// The program's own steps and frame. applicationStatus is the result of
// creating the user-interface layer's application object, which main holds
// outside the start-up scope so that the error box still works after
// unwinding; a failure ends start-up at its first step.
std::vector<Step> startupSteps(std::int32_t applicationStatus = 0);
// Without an application object (no display) no box can be shown: the frame
// then writes the text of a failure to standard error.
Frame programFrame(std::int32_t applicationStatus = 0);

// Logs "show exception dialog.\n%s" and writes the text to standard error;
// the error box of the user-interface layer comes on top of this once it
// exists. Never blocks.
void reportException(const std::string& text);

// Error lines logged before the logger exists are held and handed to it once
// it is built, so that early failures (the main thread's priority, a system
// query of the setting service) reach the log file instead of being dropped.
// holdEarlyErrors must run before anything that may log, deliverEarlyErrors
// right after the logger; lines still held when start-up unwinds go to
// standard error.
Step holdEarlyErrors();
Step deliverEarlyErrors();

}  // namespace App
