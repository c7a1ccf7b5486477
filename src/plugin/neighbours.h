#pragma once
// What media input and the module trust list ask of the user interface
// built on them: the dialog that asks whether a module may run. The dialogs
// install it with a System::Installer; until then every module the list
// does not know is declined unasked (and the refusal logged), so nothing
// unasked ever runs.
#include <string>

namespace Plugin {

struct Neighbours {
  // Asks the user whether a module may run, shown the module's key; true
  // when it may.
  bool (*confirmTrust)(const std::wstring& fileText) = nullptr;
};

Neighbours& neighbours();

}  // namespace Plugin
