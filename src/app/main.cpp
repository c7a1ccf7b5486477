// Entry point of Tavren Montax2. The arguments are read by the edit service.
#include "app/startup.h"
#include "platform/os/memory.h"
#include "platform/ui/application.h"

int main(int /*argc*/, char** /*argv*/) {
  Platform::keepFreedMemory();
  // Created where the apartment and OLE are set up, outside the start-up
  // scope, so that an error box can still be shown after it unwinds.
  Platform::Ui::Application application;
  return App::run(App::startupSteps(application.status()), App::programFrame(application.status()));
}
