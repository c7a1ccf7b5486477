#include "effect/movement_params.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "effect/preset_file.h"
#include "effect/system_access.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Effect {

namespace {

// The standard string-to-double reading with its error texts.
double toDouble(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (end == begin) throw System::Exception("invalid stod argument");
  if (errno == ERANGE) throw System::Exception("stod argument out of range");
  return value;
}

}  // namespace

MovementParamsDefine::MovementParamsDefine(std::wstring name, const std::string& valueText, std::int32_t id)
    : MenuDefineBase("Params", name, id, L"", true), name(std::move(name)) {
  if (valueText.empty()) return;
  for (const std::string& part : System::split(valueText, ',')) values.push_back(toDouble(part));
}

void MovementParamsDefine::saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values) {
  std::string line = "params=";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) line += ',';
    line += System::formatDecimal(values[i]);
  }
  line += "\r\n";
  PresetFile::saveLines("Effect::MovementParamsDefine::saveMovementParamsFile", L"save movement params file : %s", path,
                        line);
}

void MovementParamsManager::loadMovementParams() {
  presets_.clear();
  registerMovementParams(L"%AppInstall%/preset.params", true);
  for (const System::FileEntry& file : System::File::findFiles(L"%Default%/*.params", L"%Default%")) {
    registerMovementParams(file.path, false);
  }
}

void MovementParamsManager::registerMovementParams(const std::wstring& path, bool builtIn) {
  std::wstring expanded = path;
  try {
    Access::expandVariable(expanded);
    const std::wstring base = System::FileName::getBaseName(expanded);
    std::vector<std::pair<std::string, std::string>> lines;
    if (!PresetFile::readKeyValueLines(expanded, lines) || lines.empty()) return;
    for (const auto& [nameText, valueText] : lines) {
      std::wstring name = base;
      if (lines.size() != 1) name = builtIn ? System::toWide(nameText) : System::toWide(nameText) + L"@" + base;
      const std::int32_t id = idCounter++;
      if (presets_.contains(name)) {
        Access::showErrorW(L"Failed to register movement params. [%s]\n\n%s", name.c_str(),
                           L"Duplicate params with the same key exist.");
        continue;
      }
      presets_.try_emplace(name, name, valueText, id);
      System::Log::infoW("Effect::MovementParamsManager::registerMovementParams", L"register movement params [%s]",
                         name.c_str());
    }
  } catch (const std::exception& e) {
    Access::showError("Failed to register movement params. [%s]\n\n%s", System::toUtf8(expanded).c_str(), e.what());
  }
}

std::vector<MovementParamsDefine*> MovementParamsManager::getMovementParamsList() {
  std::vector<MovementParamsDefine*> list;
  for (auto& [name, define] : presets_) list.push_back(&define);
  std::sort(list.begin(), list.end(), Menu::menuOrderLess);
  return list;
}

std::vector<std::wstring> MovementParamsManager::getLabelList() { return Menu::collectLabels(getMovementParamsList()); }

MovementParamsDefine* MovementParamsManager::find(const std::wstring& name) {
  const auto found = presets_.find(name);
  return found == presets_.end() ? nullptr : &found->second;
}

}  // namespace Effect
