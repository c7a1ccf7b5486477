// Entry point of Tavren Montax2. The arguments are read by the edit service.
#include "app/startup.h"

int main(int /*argc*/, char** /*argv*/) { return App::run(App::startupSteps(), App::programFrame()); }
