#include <algorithm>
#include <string_view>

#include "edit/object.h"
#include "effect/builtin_names.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/exception.h"

namespace Edit {

namespace {

bool isKind(const Effect::EffectBase& effect, Effect::EffectKind kind) { return effect.kind == kind; }

bool isFilter(const Effect::EffectBase& effect) { return isKind(effect, Effect::kFilter); }

bool isOutputAt(const EffectManager::EffectList& effects, std::size_t index) {
  return effects.size() > index && isKind(*effects[index], Effect::kOutput);
}

}  // namespace

EffectManager::EffectManager() : registry(Effect::EffectService::Get()) {}

Effect::EffectService& EffectManager::getRegistry() const {
  Effect::EffectService* service = registry != nullptr ? registry : Effect::EffectService::Get();
  if (service == nullptr) throw System::makeException("Edit::EffectManager::getRegistry", "not found effect.");
  return *service;
}

std::int32_t EffectManager::getObjectType() const {
  if (effects.empty()) return 0;
  const Effect::EffectBase& first = *effects.front();
  const auto byMedia = [](Effect::EffectMedia media, std::int32_t base) {
    return media == Effect::kAudio ? base + 1 : media == Effect::kVideoAudio ? base + 2 : base;
  };
  switch (first.kind) {
    case Effect::kControl:
      return 7;
    case Effect::kFilter:
      return byMedia(first.media, 4);
    default: {
      const bool output = effects.size() > 1 && effects[1]->kind == Effect::kOutput;
      return byMedia(output ? effects[1]->media : first.media, 1);
    }
  }
}

bool EffectManager::isScopeControl(const Effect::EffectBase& effect) {
  namespace Name = Effect::BuiltinName;
  static constexpr std::wstring_view kScopes[] = {Name::kGroupControl, Name::kCameraControl, Name::kGroupAudioControl,
                                                  Name::kTimeControl};
  if (!isKind(effect, Effect::kControl)) return false;
  return std::find(std::begin(kScopes), std::end(kScopes), std::wstring_view(effect.name)) != std::end(kScopes);
}

std::size_t EffectManager::setEffectByDefine(Effect::EffectDefine& define) {
  switch (define.getKind()) {
    case Effect::kInput:
      return setInputEffect(define);
    case Effect::kOutput:
      return setOutputEffect(define);
    case Effect::kFilter:
      return setFilterEffect(define);
    case Effect::kControl:
      return setControlEffect(define);
    default:
      throw System::makeException("Edit::EffectManager::setEffectByDefine", "invalid effect type.");
  }
}

std::size_t EffectManager::setInputEffect(Effect::EffectDefine& define) {
  constexpr const char* kPlace = "Edit::EffectManager::setInputEffect";
  if (effects.empty()) {
    effects.push_back(define.createEffect());
    try {
      setOutputEffect(*getRegistry().getOutputEffect(define));
    } catch (...) {
      effects.clear();
      throw;
    }
    return 0;
  }
  Effect::EffectBase& first = *effects.front();
  if (!isKind(first, Effect::kInput)) throw System::makeException(kPlace, "different effect type.");
  if (define.isSameEffect(first)) return 0;
  // The later effects must suit both the input they were added to and the
  // one that replaces it, so that an output never follows an input of other
  // media.
  const std::uint8_t replaced = first.objectType;
  const std::uint8_t replacing = define.getObjectType();
  for (std::size_t i = 1; i < effects.size(); ++i) {
    if (!fitsAdd(effects[i]->media, replaced) || !fitsAdd(effects[i]->media, replacing)) {
      throw System::makeException(kPlace, "different filter effect type.");
    }
  }
  effects.front() = define.createEffect();
  return 0;
}

std::size_t EffectManager::setOutputEffect(Effect::EffectDefine& define) {
  constexpr const char* kPlace = "Edit::EffectManager::setOutputEffect";
  bool addedInput = false;
  if (effects.empty()) {
    const Effect::EffectDefine* input =
        define.getMediaType() == Effect::kVideo ? define.prototype->getDefaultInputEffect() : nullptr;
    if (input == nullptr) throw System::makeException(kPlace, "not exist input effect.");
    effects.push_back(input->createEffect());
    addedInput = true;
  }
  const Effect::EffectBase& first = *effects.front();
  if (!isKind(first, Effect::kInput) || !fitsAdd(define.getMediaType(), first.objectType)) {
    if (addedInput) effects.clear();
    throw System::makeException(kPlace, "different effect type.");
  }
  if (effects.size() == 1) {
    effects.push_back(define.createEffect());
    return 1;
  }
  // A filter at the output's place stays: the output goes in front of it.
  if (!isOutputAt(effects, 1)) {
    effects.insert(effects.begin() + 1, define.createEffect());
  } else if (!define.isSameEffect(*effects[1])) {
    effects[1] = define.createEffect();
  }
  return 1;
}

std::size_t EffectManager::setFilterEffect(Effect::EffectDefine& define) {
  if (!effects.empty() && !fitsAdd(define.getMediaType(), effects.front()->objectType)) {
    throw System::makeException("Edit::EffectManager::setFilterEffect", "different effect type.");
  }
  effects.push_back(define.createEffect());
  return effects.size() - 1;
}

std::size_t EffectManager::setControlEffect(Effect::EffectDefine& define) {
  if (!effects.empty()) {
    const Effect::EffectBase& first = *effects.front();
    if (!isKind(first, Effect::kControl) || first.objectType != 5) {
      throw System::makeException("Edit::EffectManager::setControlEffect", "can not change control effect.");
    }
  }
  std::shared_ptr<Effect::EffectBase> effect = define.createEffect();
  effects.clear();
  control = isScopeControl(*effect) ? 1 : 0;
  effects.push_back(std::move(effect));
  return effects.size() - 1;
}

void EffectManager::normalizeEffectList() {
  if (effects.empty()) return;
  const Effect::EffectBase& first = *effects.front();
  const std::uint8_t t = first.objectType;
  const std::uint8_t c = isOutputAt(effects, 1) ? static_cast<std::uint8_t>(effects[1]->media) : t;
  effects.erase(std::remove_if(effects.begin() + 1, effects.end(),
                               [&](const std::shared_ptr<Effect::EffectBase>& effect) {
                                 return !fitsKeep(effect->media, t) || !fitsKeep(effect->media, c);
                               }),
                effects.end());
  if (isKind(*effects.front(), Effect::kInput) && !isOutputAt(effects, 1)) {
    Effect::EffectService& service = getRegistry();
    setOutputEffect(*service.getOutputEffect(service.findEffect(effects.front()->name)));
  }
}

std::int32_t EffectManager::findEffect(const Effect::EffectBase* effect) const {
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (effects[i].get() == effect) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void EffectManager::moveUpEffect(const Effect::EffectBase* effect) {
  const std::int32_t i = findEffect(effect);
  if (i <= 0 || !isFilter(*effects[i]) || !isFilter(*effects[i - 1])) return;
  std::swap(effects[i], effects[i - 1]);
}

void EffectManager::moveDownEffect(const Effect::EffectBase* effect) {
  const std::int32_t i = findEffect(effect);
  if (i < 0 || static_cast<std::size_t>(i) + 1 >= effects.size()) return;
  if (!isFilter(*effects[i]) || !isFilter(*effects[i + 1])) return;
  std::swap(effects[i], effects[i + 1]);
}

void EffectManager::insertEffectAfter(const Effect::EffectBase* effect, const Effect::EffectBase* reference) {
  if (effects.empty() || effects.back().get() != effect || !isFilter(*effect)) return;
  for (std::size_t i = effects.size() - 1; i > 0; --i) {
    const Effect::EffectBase& before = *effects[i - 1];
    if (&before == reference || !isFilter(before)) return;
    std::swap(effects[i], effects[i - 1]);
  }
}

void EffectManager::removeEffect(const Effect::EffectBase* effect) {
  const std::int32_t i = findEffect(effect);
  if (i < 0) return;
  if (i == 0 && !(isFilter(*effects[0]) && effects.size() > 1 && isFilter(*effects[1]))) return;
  effects.erase(effects.begin() + i);
}

void EffectManager::setSectionNum(Effect::EffectBase& effect, std::int32_t sectionCount) {
  for (Effect::EffectItem* item : effect.items) {
    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) number->resizeValues(sectionCount + 1);
  }
}

Effect::EffectBase& EffectManager::addEffectByName(Object& object, const std::wstring& name,
                                                   const Effect::EffectBase* reference) {
  Effect::EffectDefine& define = object.getRegistry().findEffect(name);
  Effect::EffectBase& effect = *object.effects[object.setEffectByDefine(define)];
  effect.setItemData(*define.getDefaultEffect());
  setSectionNum(effect, static_cast<std::int32_t>(object.boundaries.size()) + 1);
  if (reference != nullptr) object.insertEffectAfter(&effect, reference);
  return effect;
}

void EffectManager::copyEffectList(EffectManager& target) const {
  Effect::EffectService& service = getRegistry();
  EffectList copies;
  copies.reserve(effects.size());
  for (const auto& effect : effects) {
    std::shared_ptr<Effect::EffectBase> copy = service.findEffect(effect->name).createEffect();
    copy->setItemData(*effect);
    copy->disable = effect->disable;
    copy->hide = effect->hide;
    copy->lock = effect->lock;
    copies.push_back(std::move(copy));
  }
  target.effects = std::move(copies);
  target.control = control;
}

std::int32_t EffectManager::findEffectIndex(
    const EffectList& chain, const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (predicate(chain[i])) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace Edit
