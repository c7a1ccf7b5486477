#include "system/process.h"

#include <atomic>
#include <exception>

#include "platform/os/thread.h"
#include "system/exception.h"

namespace System::Process {

namespace {
std::atomic<SettingSource> g_source{nullptr};
}  // namespace

void setSettingSource(SettingSource source) { g_source.store(source); }

void SetThreadPriority(const char* key) {
  const SettingSource source = g_source.load();
  const int level = source != nullptr ? source(key) : 0;
  if (level == 0) return;
  if (!Platform::setThreadPriority(level)) {
    // Building the exception logs it; a bad setting must not stop anything.
    [[maybe_unused]] const auto e = makeLastErrorException("::SetThreadPriority", "System::Process::SetThreadPriority");
  }
}

}  // namespace System::Process
