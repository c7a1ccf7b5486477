#include "plugin/input_plugin.h"

#include <cmath>
#include <limits>

#include "system/setting_service.h"
#include "system/exception.h"
#include "system/file_name.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Plugin {

std::shared_ptr<Media::ImageBuffer> InputFile::readVideo(std::int32_t) {
  throw System::makeException("Plugin::InputFile::readVideo", "not implement.");
}

std::shared_ptr<Media::AudioBlockBuffer> InputFile::readAudio(std::int32_t) {
  throw System::makeException("Plugin::InputFile::readAudio", "not implement.");
}

std::int32_t InputFile::timeToFrame(double seconds) {
  const double value = std::round(static_cast<double>(rate) * seconds / static_cast<double>(scale));
  std::int32_t r = 0;
  if (!std::isnan(value) && value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    r = static_cast<std::int32_t>(value);
  }
  if (frameCount - 1 < r) return frameCount - 1;
  if (r < 0) return 0;
  return r;
}

struct InputPlugin::Setting {
  Setting(const char* name, InputPlugin& plugin, std::int32_t defaultPriority)
      : config(name),
        priorityKey(config, "priority", &plugin.priority, defaultPriority),
        extKey(config, "ext", &plugin.extText, std::wstring()) {}
  System::Config config;
  System::Config::Int priorityKey;
  System::Config::String extKey;
  std::optional<System::Config::Saver> saver;
};

InputPlugin::InputPlugin(std::wstring name, std::wstring fileFilter, std::wstring information, std::int32_t flags) {
  setDescription(std::move(name), std::move(fileFilter), std::move(information), flags);
}

InputPlugin::~InputPlugin() = default;

void InputPlugin::setDescription(std::wstring name, std::wstring fileFilter, std::wstring information,
                                 std::int32_t flags) {
  name_ = std::move(name);
  fileFilter_ = std::move(fileFilter);
  information_ = std::move(information);
  flags_ = flags;
}

std::wstring InputPlugin::makeFileFilter(std::initializer_list<const wchar_t*> parts) {
  std::wstring filter;
  for (const wchar_t* part : parts) {
    filter += part;
    filter.push_back(L'\0');
  }
  return filter;
}

void InputPlugin::showSetting(void*) {
  throw System::makeException("Plugin::InputPlugin::showSetting", "not implement.");
}

std::vector<std::wstring> InputPlugin::getExtList() const {
  if (!extText.empty()) return System::splitWide(extText, L',');
  return System::FileName::getFilterExtensions(std::wstring_view(fileFilter_));
}

std::wstring InputPlugin::getDefaultExtText() const {
  std::wstring text;
  for (const std::wstring& extension : System::FileName::getFilterExtensions(std::wstring_view(fileFilter_))) {
    if (!text.empty()) text += L',';
    text += extension;
  }
  return text;
}

void InputPlugin::setExtText(const std::wstring& text) { extText = text == getDefaultExtText() ? std::wstring() : text; }

void InputPlugin::loadSetting(std::int32_t defaultPriority) {
  sectionName_ = "Input." + System::toUtf8(name_);
  setting_ = std::make_unique<Setting>(sectionName_.c_str(), *this, defaultPriority);
  if (System::IniFile* settings = ::Setting::getMainIniFile()) {
    setting_->config.load(*settings);
    setting_->saver.emplace(setting_->config, *settings);
  } else {
    setting_->config.load(System::IniFile());
  }
}

}  // namespace Plugin
