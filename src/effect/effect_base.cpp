#include "effect/effect_base.h"

#include "effect/neighbours.h"

#include "effect/system_access.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"
#include "system/text.h"

namespace Effect {

namespace {
[[noreturn]] void notImplemented(const char* place) { throw System::makeException(place, "not implement."); }
}  // namespace

EffectBase::EffectBase(const wchar_t* name, EffectKind kind, EffectMedia media, const wchar_t* category)
    : name(name), kind(kind), media(media), objectType(media), category(category) {}

EffectBase::~EffectBase() = default;

std::unique_ptr<Media::ResourceBuffer> EffectBase::inputVideo(Render::RenderObject&) {
  notImplemented("Effect::EffectBase::inputVideo");
}

void EffectBase::prepareVideo(Render::RenderObject&) {}

void EffectBase::outputVideo(Render::RenderObject&, Media::RenderBuffer&, Media::ResourceBuffer&) {
  notImplemented("Effect::EffectBase::outputVideo");
}

void EffectBase::drawAnchor(Render::RenderObject&, std::int32_t, std::int32_t) {}

OutputView EffectBase::getOutputView(Render::RenderObject&) { notImplemented("Effect::EffectBase::getOutputView"); }

// The handed-over image is owned by the parameter, so it is released while
// the exception leaves.
std::unique_ptr<Media::ResourceBuffer> EffectBase::filterVideo(Render::RenderObject&,
                                                               std::unique_ptr<Media::ResourceBuffer>) {
  notImplemented("Effect::EffectBase::filterVideo");
}

void EffectBase::controlVideo(Render::RenderObject&) {}

std::unique_ptr<Media::AudioBuffer> EffectBase::inputAudio(Render::RenderAudioObject&) {
  notImplemented("Effect::EffectBase::inputAudio");
}

void EffectBase::prepareAudio(Render::RenderAudioObject&) {}

void EffectBase::outputAudio(Render::RenderAudioObject&, Media::AudioBuffer&, Media::AudioBuffer&) {
  notImplemented("Effect::EffectBase::outputAudio");
}

std::unique_ptr<Media::AudioBuffer> EffectBase::filterAudio(Render::RenderAudioObject&,
                                                            std::unique_ptr<Media::AudioBuffer>) {
  notImplemented("Effect::EffectBase::filterAudio");
}

void EffectBase::controlAudio(Render::RenderAudioObject&) {}

const EffectDefine* EffectBase::getDefaultInputEffect() { return nullptr; }

std::wstring EffectBase::getDisplayName() { return Access::translateEffect(name); }

std::int32_t EffectBase::getTrackCount(std::int32_t) { return 0; }

EffectItemLayerRange* EffectBase::getLayerRange() { notImplemented("Effect::EffectBase::getLayerRange"); }

std::shared_ptr<Media::WaveformBuffer> EffectBase::getWaveform() { return {}; }

double EffectBase::getWaveformPosition(Render::RenderObject&) {
  notImplemented("Effect::EffectBase::getWaveformPosition");
}

bool EffectBase::anchorEvent(Anchor::AnchorEvent&, std::uint32_t) { notImplemented("Effect::EffectBase::anchorEvent"); }

bool EffectBase::notifyEvent(NotifyEvent&) { return false; }

bool EffectBase::isSupportedFile(const std::wstring&) { return false; }

void EffectBase::onRegister() {}

void EffectBase::updateItemState() {}

void EffectBase::initSettingControl(Component::EffectSetting&) {}

void enablePathTooltip(Component::EffectSetting& panel, const EffectItem& item) {
  if (auto enable = neighbours().enablePathTooltip) enable(panel, item);
}

void EffectBase::createResource() {}

void EffectBase::shareResource(EffectBase&) {}

void EffectBase::saveIniSectionParameter(System::File& file) {
  using System::IniFile;
  IniFile::Save::writeKeyValue(file, "effect.name", name);
  const auto writeFlag = [&](const char* key, bool flag) {
    if (flag) IniFile::Save::writeKeyValue(file, key, L"1");
  };
  writeFlag("effect.disable", disable);
  writeFlag("display.hide", hide);
  writeFlag("display.lock", lock);
  for (const auto* item : items) {
    IniFile::Save::writeKeyValue(file, System::toUtf8(item->name), item->toString());
  }
}

void EffectBase::loadIniSectionParameter(const System::IniFile::SectionRef& section) {
  disable = section.findValue("effect.disable").toInt(0) != 0;
  hide = section.findValue("display.hide").toInt(0) != 0;
  lock = section.findValue("display.lock").toInt(0) != 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto* value = section.find(System::toUtf8(items[i]->name));
    if (value == nullptr) continue;
    try {
      items[i]->fromString(value->text);
    } catch (const std::exception&) {
      System::Log::warn("Effect::EffectBase::loadIniSectionParameter", "ini file effect parameter invalid. (%d)",
                        static_cast<int>(i));
    }
  }
}

void EffectBase::loadMtoSectionParameter(const System::IniFile::SectionRef& section) {
  disable = section.findValue("_disable").toInt(0) != 0;
  for (const auto [key, value] : section) {
    if (key == "_name") continue;
    const std::wstring wideKey = System::toWide(key);
    try {
      EffectItem* item = nullptr;
      for (auto* candidate : items) {
        if (candidate->name == wideKey) {
          item = candidate;
          break;
        }
      }
      if (item == nullptr) item = findItemByOldName(wideKey);
      if (item == nullptr) continue;
      item->setMtoValue(value.text, wideKey, name, false);
    } catch (const std::exception&) {
      System::Log::warnW("Effect::EffectBase::loadMtoSectionParameter", L"ini file effect parameter invalid. [%s](%s)",
                         name, wideKey.c_str());
    }
  }
}

EffectItem* EffectBase::findItemByOldName(const std::wstring& key) {
  const System::IniFile* table = Access::effectConf();
  if (table == nullptr) return nullptr;
  const auto* value = table->getSection("OldScript." + System::toUtf8(name)).find(System::toUtf8(key));
  if (value == nullptr) return nullptr;
  const std::wstring itemName = value->toString();
  for (auto* item : items) {
    if (item->name == itemName) return item;
  }
  return nullptr;
}

void EffectBase::setItemData(const EffectBase& other) {
  if (items.size() != other.items.size()) {
    throw System::makeException("Effect::EffectBase::setItemData", "different number of items.");
  }
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->copyValue(*other.items[i]);
}

}  // namespace Effect
