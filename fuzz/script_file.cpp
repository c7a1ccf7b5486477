// Reads the input as a script file, in UTF-8 with several scripts and in
// the legacy code page with one, and makes each script an effect and a
// movement as the registry does: the header lines declare the items, and
// an instance makes its own from them. Whatever the bytes, no fault.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "effect/movement.h"
#include "effect/script_effect.h"
#include "effect/script_file.h"
#include "fuzz_install.h"
#include "script/script_service.h"
#include "system/service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fuzz::Installation& installation = Fuzz::Installation::get();
  static const bool ready = [] {
    System::acquire<Plugin::ScriptService>();  // kept until the process ends
    return true;
  }();
  (void)ready;
  const std::wstring input = installation.path("input.anm2");
  const std::wstring folder = installation.path("");
  Fuzz::Installation::write(input, data, size);
  for (const bool legacy : {false, true}) {
    for (Effect::ScriptRecord& record : Effect::ScriptFileParser::loadScriptFile(input, legacy, !legacy)) {
      auto effect = std::make_shared<Effect::ScriptFilter>(record.name);
      effect->createResource();
      std::wstring label;
      effect->setScript(record, folder, &label, nullptr);
      try {
        // Refused with the registry's error when an item's choice is not
        // listed (this process has no figure list).
        auto instance = std::static_pointer_cast<Effect::ScriptEffect>(effect->create());
        instance->shareResource(*effect);
      } catch (const std::exception&) {
      }

      Effect::ScriptMovement movement(record.name);
      movement.script.source = std::move(record.source);
      movement.script.folder = folder;
      movement.makeScriptParams(&label, nullptr);
    }
  }
  Fuzz::Installation::takeErrorCount();
  return 0;
}
