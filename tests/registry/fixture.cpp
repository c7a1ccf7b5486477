#include "registry/fixture.h"

#include <fstream>

#include "effect/neighbours.h"
#include "effect/system_access.h"
#include "effects/builtin_list.h"
#include "system/neighbours.h"
#include "system/setting_service.h"

namespace RegistryTest {

namespace {
std::vector<std::wstring> g_boxes;
void recordBox(const std::wstring& text) { g_boxes.push_back(text); }
// The list the next registry is built from.
std::span<const Effect::BuiltinEffect> g_builtins;
std::span<const Effect::BuiltinEffect> builtins() { return g_builtins; }
}  // namespace

RegistryFixture::RegistryFixture() {
  g_boxes.clear();
  installed_.install(System::neighbours().showError, &recordBox);
  installed_.install(Effect::neighbours().builtinEffects, &builtins);
  mainIni_.emplace();
  Setting::getMainIniFile()->loadFile(L"%AppData%/tavren2.ini");
}

RegistryFixture::~RegistryFixture() {
  releaseAll();
  installed_.remove();
  g_builtins = {};
}

Effect::EffectService& RegistryFixture::build() { return build(Effect::builtinEffects()); }

Effect::EffectService& RegistryFixture::build(std::span<const Effect::BuiltinEffect> list) {
  g_builtins = list;
  registry_.emplace();
  return *Effect::EffectService::Get();
}

void RegistryFixture::releaseAll() {
  registry_.reset();
  if (mainIni_) Setting::getMainIniFile()->setModified(true);
  mainIni_.reset();
}

void RegistryFixture::write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::wstring> RegistryFixture::takeBoxes() { return std::exchange(g_boxes, {}); }

}  // namespace RegistryTest
