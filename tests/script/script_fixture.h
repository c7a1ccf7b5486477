#pragma once
// The script service with both real Lua libraries, and the pieces a run
// needs: a render object of a 100-frame object, script effects made as the
// registry makes them, movement runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/number_item.h"
#include "effect/script_effect.h"
#include "script/script_instance.h"
#include "script/script_plugin.h"
#include "script/script_service.h"

namespace ScriptTest {

class ScriptFixture {
 public:
  ScriptFixture();
  ~ScriptFixture();
  ScriptFixture(const ScriptFixture&) = delete;
  ScriptFixture& operator=(const ScriptFixture&) = delete;

  static Plugin::LuaBase& plugin(const std::string& language);

  // A prototype as the registry registers it, and an instance of it.
  static std::shared_ptr<Effect::ScriptEffect> prototype(const std::string& source, const char* language,
                                                         const std::wstring& folder = L"/nonexistent");
  static std::shared_ptr<Effect::ScriptEffect> instanceOf(Effect::ScriptEffect& prototype);

  // A prototype read from a script file written into the folder, as the
  // registry reads its script folders.
  static std::shared_ptr<Effect::ScriptEffect> scriptFile(const std::filesystem::path& folder,
                                                          const std::string& name, const std::string& source,
                                                          const char* language);

  // Runs the effect's own source (or the given one) and returns what the
  // script passed to mes; throws what the run throws. With an image, the
  // run starts with it and leaves there the image it ends with.
  std::wstring runEffect(Effect::ScriptEffect& effect, const std::string* source = nullptr,
                         std::unique_ptr<Media::ResourceBuffer>* image = nullptr);
  std::wstring runEffect(const std::string& source, const char* language);
  // The first result of a movement script.
  double runMovement(const std::string& source, const char* language);

  Render::RenderObject context;
  Effect::ScriptMovement movement{L"movement"};
  std::vector<Effect::EffectItem*> items;
  Effect::EffectItemNumber item{items, L"X", 0, -1000, 1000, 1};
};

// Parameterised over the two languages.
class LanguageTest : public ::testing::TestWithParam<const char*>, public ScriptFixture {};

}  // namespace ScriptTest
