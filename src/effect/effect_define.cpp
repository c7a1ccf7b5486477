#include "effect/effect_define.h"

#include "effect/effect_base.h"
#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effect/system_access.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/text.h"

namespace Effect {

std::wstring toFileNamePart(const std::wstring& name) {
  std::wstring part = name;
  for (wchar_t& c : part) {
    if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) c = L'_';
  }
  return part;
}

bool EffectMenuDefine::isSameEffect(const EffectBase&) const { return false; }

// Effect defines.

EffectDefine::EffectDefine(std::int32_t id, std::shared_ptr<EffectBase> prototype)
    : EffectMenuDefine("Effect", prototype->name, id, prototype->category, true), prototype(std::move(prototype)) {
  this->prototype->createResource();
}

std::wstring EffectDefine::getName() const { return prototype->name; }

std::wstring EffectDefine::getDisplayName() const { return Access::translateEffect(prototype->name); }

std::uint8_t EffectDefine::getKind() { return prototype->kind; }

std::uint8_t EffectDefine::getMediaType() { return prototype->media; }

std::uint8_t EffectDefine::getObjectType() { return prototype->objectType; }

void EffectDefine::createObject(std::int32_t layer, std::int32_t frame) {
  if (auto* edit = neighbours().edit) edit->createObject(prototype->name, layer, frame);
}

void EffectDefine::addToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) {
  if (auto* edit = neighbours().edit) edit->setEffect(*this, object, reference, replace);
}

bool EffectDefine::isSameEffect(const EffectBase& effect) const { return effect.name == prototype->name; }

std::shared_ptr<EffectBase> EffectDefine::createEffect() const {
  std::shared_ptr<EffectBase> effect = prototype->create();
  effect->shareResource(*prototype);
  return effect;
}

std::wstring EffectDefine::getDefaultFilePath() const {
  std::wstring path = L"%Default%/" + toFileNamePart(prototype->name) + L".effect";
  Access::expandVariable(path);
  return path;
}

EffectBase* EffectDefine::getDefaultEffect() {
  if (defaultLoaded) return prototype.get();
  defaultLoaded = true;
  const std::wstring path = getDefaultFilePath();
  if (System::File::exists(path)) {
    System::IniFile document;
    document.loadFile(path);
    prototype->loadIniSectionParameter(document.getIndexedSection("Effect", 0));
  }
  return prototype.get();
}

void EffectDefine::saveDefaultEffect(EffectBase& effect) {
  if (!isSameEffect(effect)) return;
  defaultLoaded = false;
  const std::wstring path = getDefaultFilePath();
  System::Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path.c_str());
  System::File file;
  file.openReplace(path);
  System::IniFile::limitToReadable(file);
  System::writeAll(file, System::format("[%s.%d]\r\n", "Effect", 0));
  effect.saveIniSectionParameter(file);
  file.commit();
}

void EffectDefine::resetDefaultEffect(EffectBase& effect) {
  if (!isSameEffect(effect)) return;
  const std::wstring path = getDefaultFilePath();
  { System::File::deleteFile remove(&path); }
  std::shared_ptr<EffectBase> fresh = prototype->create();
  fresh->onRegister();
  prototype->setItemData(*fresh);
}

// Movement defines.

MovementDefine::MovementDefine(std::int32_t id, std::shared_ptr<MovementBase> movement)
    : MenuDefineBase("Movement", movement->name, id, L"", true), movement(std::move(movement)) {}

std::wstring MovementDefine::getName() const { return movement->name; }

std::wstring MovementDefine::getDisplayName() const { return Access::translateEffect(movement->name); }

// Alias defines.

AliasDefine::AliasDefine(EffectService& registry, std::wstring name, std::wstring extension, AliasKind kind,
                         std::int32_t id)
    : EffectMenuDefine("Effect", extension + L"." + name, id, L"", true),
      name(std::move(name)),
      extension(std::move(extension)),
      kind(kind),
      registry_(registry) {}

std::wstring AliasDefine::getFilePath() const {
  std::wstring path = L"%Alias%/" + toFileNamePart(name) + L"." + extension;
  Access::expandVariable(path);
  return path;
}

void AliasDefine::readTypes() {
  if (mediaType != 0) return;
  try {
    System::IniFile document;
    document.loadFile(getFilePath());
    const std::wstring effectName = document.getIndexedSection("Effect", 0).getValue("effect.name").toString();
    EffectDefine& define = registry_.findEffect(effectName);
    mediaType = define.getMediaType();
    objectType = define.getObjectType();
  } catch (const std::exception&) {
    // Read again on the next query.
  }
}

std::uint8_t AliasDefine::getMediaType() {
  readTypes();
  return mediaType;
}

std::uint8_t AliasDefine::getObjectType() {
  readTypes();
  return objectType;
}

void AliasDefine::createObject(std::int32_t layer, std::int32_t frame) {
  if (auto* edit = neighbours().edit) edit->loadObjectAlias(getFilePath(), layer, frame);
}

void AliasDefine::addToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) {
  if (auto* edit = neighbours().edit) edit->loadEffectAlias(object, getFilePath(), reference, replace);
}

}  // namespace Effect
