#pragma once
// What the benchmarks that run the whole program with its windows share:
// starting it with their work as its loop, finding a window's client, and
// turning the user-interface loop until a condition holds.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/startup.h"
#include "platform/os/memory.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "window/window_service.h"

template <typename T>
T* findClient() {
  for (Window::WindowClient* client : Window::WindowService::Get()->getClients())
    if (auto* found = dynamic_cast<T*>(client)) return found;
  return nullptr;
}

// Runs the loop until the condition holds or the bound passes.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Platform::Ui::postQuitMessage(0);
    TestSupport::runLoopFor(std::chrono::duration_cast<std::chrono::milliseconds>(bound));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs the whole program as main starts it, offscreen, with the shipped
// data files and the given lines of tavren2.ini, `work` in place of its
// loop (given the install folder); what the work says, and an error that
// the program shows (nothing may wait for a click here), goes to the
// result file.
inline int runProgramWith(const std::filesystem::path& result, const std::string& settings,
                          const std::function<std::string(const std::filesystem::path& install)>& work) {
  Platform::keepFreedMemory();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  TestSupport::FolderVariables folders;
  for (const char* name : {"system.conf", "style.conf", "effect.conf"})
    std::filesystem::copy_file(std::filesystem::path(TAVREN_DATA_DIR) / name, folders.install() / name);
  std::ofstream(folders.appData() / "tavren2.ini", std::ios::binary) << settings;
  Platform::Ui::Application application;
  App::Frame frame = App::programFrame(application.status());
  std::string said = "error the program did not run its work\n";
  frame.messageLoop = [&] {
    try {
      said = work(folders.install());
    } catch (const std::exception& e) {
      said = std::string("error ") + e.what() + "\n";
    }
  };
  frame.showException = [&](const std::string& text) { said += "error " + text + "\n"; };
  App::run(App::startupSteps(application.status()), frame);
  std::ofstream(result) << said;
  return 0;
}
