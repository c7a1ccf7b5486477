#pragma once
// An export as a user starts it from the file menu, for the benchmarks that
// time one: the save dialog answers with the benchmark's file, and the run
// waits, with a bound, for the output service to end it, carrying out the
// commands the worker posts to the user-interface thread meanwhile.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/os/ui_thread.h"
#include "plugin/neighbours.h"
#include "plugin/output_plugin.h"
#include "plugin/output_service.h"

// The save dialog always answers with the benchmark's file.
struct SaveTo : Plugin::OutputUi {
  bool showSaveFileDialog(std::wstring& chosen, const std::wstring&, const std::wstring&, Plugin::OutputPlugin*, bool,
                          bool, const std::wstring&) override {
    chosen = path;
    return true;
  }
  std::wstring path;
};

// Runs the first output plugin (the AVI writer) to its end; `watch` sees
// the running output between the posted commands. False when the export
// did not complete, or not within the bound.
inline bool runExport(std::chrono::seconds bound,
                      const std::function<void(const Plugin::OutputFile&)>& watch = nullptr) {
  Plugin::OutputService& service = *Plugin::OutputService::Get();
  service.outputFile(0);
  const auto end = std::chrono::steady_clock::now() + bound;
  while (const std::shared_ptr<Plugin::OutputFile> running = service.getRunningOutput()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (watch) watch(*running);
    Platform::UiThread::dispatchPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return service.getLastResult() == Plugin::OutputService::Result::Completed;
}
