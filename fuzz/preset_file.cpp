// Reads the input as a palette and as a file of movement presets (user's
// and built-in). Whatever the bytes, reading must not fault; a palette read
// must save and read back the same, and a preset saved alone must read
// back with as many numbers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effect/movement_params.h"
#include "effect/palette.h"
#include "fuzz_install.h"
#include "system/color.h"

namespace {

bool samePalette(const std::vector<Effect::PaletteEntry>& a, const std::vector<Effect::PaletteEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const System::Bytes3 x = System::colorToBytes(a[i].color.r, a[i].color.g, a[i].color.b);
    const System::Bytes3 y = System::colorToBytes(b[i].color.r, b[i].color.g, b[i].color.b);
    if (x.r != y.r || x.g != y.g || x.b != y.b || a[i].name != b[i].name) return false;
  }
  return true;
}

void readAsPalette(const std::wstring& input) {
  std::vector<Effect::PaletteEntry> entries;
  if (!Effect::PaletteDefine::readPaletteFile(input, entries)) return;
  const std::wstring saved = Fuzz::Installation::get().path("saved.palette");
  Effect::PaletteDefine::savePaletteFile(saved, entries);
  std::vector<Effect::PaletteEntry> again;
  if (!Effect::PaletteDefine::readPaletteFile(saved, again) || !samePalette(entries, again)) std::abort();
}

void readAsPresets(const std::wstring& input, bool builtIn) {
  Effect::MovementParamsManager presets;
  presets.registerMovementParams(input, builtIn);
  presets.getLabelList();
  const std::wstring saved = Fuzz::Installation::get().path("saved.params");
  for (Effect::MovementParamsDefine* preset : presets.getMovementParamsList()) {
    if (presets.find(preset->name) != preset) std::abort();
    Effect::MovementParamsDefine::saveMovementParamsFile(saved, preset->values);
    Effect::MovementParamsManager again;
    again.registerMovementParams(saved, false);
    const std::vector<Effect::MovementParamsDefine*> read = again.getMovementParamsList();
    if (read.size() != 1 || read[0]->values.size() != preset->values.size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring input = Fuzz::Installation::get().path("input.palette");
  Fuzz::Installation::write(input, data, size);
  readAsPalette(input);
  readAsPresets(input, false);
  readAsPresets(input, true);
  Fuzz::Installation::takeErrorCount();
  return 0;
}
