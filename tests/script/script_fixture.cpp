#include "script_fixture.h"

#include "effect/script_file.h"
#include "media/gpu_image.h"
#include "support/test_support.h"
#include "system/service.h"
#include "system/text.h"

namespace ScriptTest {

ScriptFixture::ScriptFixture() {
  System::acquire<Plugin::ScriptService>();
  context.scene = std::make_shared<Effect::SceneTiming>();
  context.object = std::make_shared<Effect::ObjectTiming>(Effect::ObjectTiming{0, 99, {}});
  Render::SectionTime::set(context.section, *context.object, 0, 0);
}

ScriptFixture::~ScriptFixture() { System::release<Plugin::ScriptService>(); }

Plugin::LuaBase& ScriptFixture::plugin(const std::string& language) {
  return static_cast<Plugin::LuaBase&>(*Plugin::ScriptService::Get()->findScriptPlugin(language.c_str()));
}

std::shared_ptr<Effect::ScriptEffect> ScriptFixture::prototype(const std::string& source, const char* language,
                                                               const std::wstring& folder) {
  auto effect = std::make_shared<Effect::ScriptFilter>(L"script");
  effect->createResource();
  effect->setScript({L"script", source}, folder, nullptr, language);
  return effect;
}

std::shared_ptr<Effect::ScriptEffect> ScriptFixture::instanceOf(Effect::ScriptEffect& prototype) {
  auto made = std::static_pointer_cast<Effect::ScriptEffect>(prototype.create());
  made->shareResource(prototype);
  return made;
}

std::shared_ptr<Effect::ScriptEffect> ScriptFixture::scriptFile(const std::filesystem::path& folder,
                                                                const std::string& name, const std::string& source,
                                                                const char* language) {
  const std::filesystem::path path = folder / (name + ".anm2");
  TestSupport::writeFile(path, source);
  std::vector<Effect::ScriptRecord> records =
      Effect::ScriptFileParser::loadScriptFile(System::toWide(path.string()), false, false);
  EXPECT_EQ(records.size(), 1u);
  auto effect = std::make_shared<Effect::ScriptFilter>(records.at(0).name);
  effect->createResource();
  effect->setScript(std::move(records.at(0)), System::toWide(folder.string()), nullptr, language);
  return effect;
}

std::wstring ScriptFixture::runEffect(Effect::ScriptEffect& effect, const std::string* source,
                                      std::unique_ptr<Media::ResourceBuffer>* image) {
  auto instance = effect.getScriptSource()->plugin->createEffectInstance(effect, &context);
  if (image != nullptr) instance->setImage(std::move(*image));
  // Whatever the run ends with, the image goes back to the caller.
  struct GiveBack {
    Effect::EffectScriptInstance& run;
    std::unique_ptr<Media::ResourceBuffer>* image;
    ~GiveBack() {
      if (image != nullptr) *image = run.takeImage();
    }
  } giveBack{*instance, image};
  instance->executeEffect(source != nullptr ? *source : effect.getScriptSource()->getSource());
  return instance->getMessageText();
}

std::wstring ScriptFixture::runEffect(const std::string& source, const char* language) {
  return runEffect(*prototype(source, language));
}

double ScriptFixture::runMovement(const std::string& source, const char* language) {
  auto instance = plugin(language).createMovementInstance(movement, item, context.section, context);
  return instance->executeMovement(source);
}

}  // namespace ScriptTest
