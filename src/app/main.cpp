// Entry point of Tavren Montax2. The arguments are read by the edit service.
#include "app/startup.h"
#include "platform/os/guard.h"
#include "platform/os/memory.h"
#include "platform/ui/application.h"

int main() {
  // Before anything can write: a reader of the program's output that has
  // gone (tavren2 2>&1 | head -1), a profiler tick sent from outside or a
  // save past the file-size limit (ulimit -f) must not end it without a
  // word or a crash backup.
  Platform::absorbStraySignal(Platform::StraySignal::BrokenPipe);
  Platform::absorbStraySignal(Platform::StraySignal::ProfilerTick);
  Platform::absorbStraySignal(Platform::StraySignal::FileSizeLimit);
  Platform::keepFreedMemory();
  // Created where the apartment and OLE are set up, outside the start-up
  // scope, so that an error box can still be shown after it unwinds.
  Platform::Ui::Application application;
  return App::run(App::startupSteps(application.status()), App::programFrame(application.status()));
}
