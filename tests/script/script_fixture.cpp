#include "script_fixture.h"

#include "system/service.h"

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

std::wstring ScriptFixture::runEffect(Effect::ScriptEffect& effect, const std::string* source) {
  auto instance = effect.getScriptSource()->plugin->createEffectInstance(effect, &context);
  instance->executeEffect(source != nullptr ? *source : effect.getScriptSource()->source);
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
