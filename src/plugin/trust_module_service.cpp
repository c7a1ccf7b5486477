#include "plugin/trust_module_service.h"

#include <exception>

#include "plugin/neighbours.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {
namespace {

constexpr const wchar_t* kListPath = L"%AppData%/module.ini";

bool declineUnasked(const std::wstring& fileText) {
  System::Log::infoW("Plugin::TrustModuleService::checkTrustModule", L"no confirmation dialog: [%s] not trusted",
                     fileText.c_str());
  return false;
}

}  // namespace

TrustModuleService::TrustModuleService() {
  load();
  installed_.install(Effect::neighbours().trust, this);
}

TrustModuleService::~TrustModuleService() { installed_.remove(); }

void TrustModuleService::load() {
  entries_.clear();
  try {
    System::IniFile document;
    document.loadFile(kListPath);
    for (const std::string& name : document.sectionNames()) {
      const std::int32_t trust = document.getSection(name).getValue("trust").toInt();
      // Lists written on Windows key scripts with a backslash.
      entries_.try_emplace(System::FileName::toSlashes(System::fromStoredPath(name)), Entry{trust, false, false});
    }
  } catch (const std::exception&) {
    // A damaged list keeps what was read; the rest is asked again.
  }
}

void TrustModuleService::save() {
  bool needed = false;
  for (const auto& [key, entry] : entries_) needed = needed || !entry.used || entry.changed;
  if (!needed) return;
  try {
    std::wstring path = kListPath;
    System::FileName::expandVariable(path);
    System::IniFile document;
    for (const auto& [key, entry] : entries_) {
      if (entry.used) document.getValue(System::toStoredPath(key), "trust").text = std::to_string(entry.trust);
    }
    System::IniFile::Save(document, path);
  } catch (const std::exception&) {
    // The answers given since start-up are lost; the user is asked again.
  }
}

bool TrustModuleService::checkTrustModule(const std::wstring& name, const std::wstring* folder) {
  const std::wstring key = folder != nullptr ? System::FileName::joinPath(*folder, name) : name;
  const auto found = entries_.find(key);
  if (found != entries_.end()) {
    found->second.used = true;
    if (found->second.trust != 0) return true;
  }
  const auto confirm = neighbours().confirmTrust;
  if (!(confirm != nullptr ? confirm(key) : declineUnasked(key))) return false;
  entries_[key] = Entry{1, true, true};
  return true;
}

bool TrustModuleService::checkTrustModuleFile(const std::wstring& path) {
  return checkTrustModule(System::FileName::getFileName(path), nullptr);
}

}  // namespace Plugin
