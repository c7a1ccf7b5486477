#include "plugin/trust_module_service.h"

#include <exception>

#include "plugin/neighbours.h"
#include "system/digest.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {
namespace {

constexpr const wchar_t* kListPath = L"%AppData%/module.ini";

constexpr const char* kDigestKey = "sha256";

// Modules are keyed by a name or a folder and a name; code by the full
// path of its file, which is kept while that file is there.
bool isCodeKey(const std::wstring& key) { return !key.empty() && key.front() == L'/'; }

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
      const System::IniFile::SectionRef section = document.getSection(name);
      const std::int32_t trust = section.getValue("trust").toInt();
      std::string digest;
      if (const auto* stored = section.find(kDigestKey)) digest = stored->text;
      // Lists written on Windows key scripts with a backslash.
      entries_.try_emplace(System::FileName::toSlashes(System::fromStoredPath(name)),
                           Entry{trust, std::move(digest), false, false});
    }
  } catch (const std::exception&) {
    // A damaged list keeps what was read; the rest is asked again.
  }
}

void TrustModuleService::save() {
  // Modules not asked about since start-up are gone; code stays while its
  // file does.
  const auto kept = [](const std::wstring& key, const Entry& entry) {
    return entry.used || (isCodeKey(key) && System::File::isFile(key));
  };
  bool needed = false;
  for (const auto& [key, entry] : entries_) needed = needed || !kept(key, entry) || entry.changed;
  if (!needed) return;
  try {
    std::wstring path = kListPath;
    System::FileName::expandVariable(path);
    System::IniFile document;
    for (const auto& [key, entry] : entries_) {
      if (!kept(key, entry)) continue;
      const std::string section = System::toStoredPath(key);
      document.getValue(section, "trust").text = std::to_string(entry.trust);
      if (!entry.digest.empty()) document.getValue(section, kDigestKey).text = entry.digest;
    }
    System::IniFile::Save(document, path);
    for (auto& [key, entry] : entries_) entry.changed = false;
  } catch (const std::exception&) {
    // The answers given since start-up are lost; the user is asked again.
  }
}

bool TrustModuleService::checkTrustModule(const std::wstring& name, const std::wstring* folder,
                                          const std::wstring& path) {
  const std::wstring key = folder != nullptr ? System::FileName::joinPath(*folder, name) : name;
  System::Digest content;
  if (!System::fileDigest(path, content)) {
    System::Log::infoW("Plugin::TrustModuleService::checkTrustModule", L"cannot read: [%s] not trusted", path.c_str());
    return false;
  }
  const std::string digest = System::toHex(content);
  const auto found = entries_.find(key);
  if (found != entries_.end()) {
    Entry& entry = found->second;
    entry.used = true;
    if (entry.trust != 0 && entry.digest == digest) return true;
    // Trusted before content was kept: the file found now is taken for the
    // one the user trusted, this once.
    if (entry.trust != 0 && entry.digest.empty()) {
      entry.digest = digest;
      entry.changed = true;
      return true;
    }
  }
  const auto confirm = neighbours().confirmTrust;
  if (!(confirm != nullptr ? confirm(key) : declineUnasked(key))) return false;
  entries_[key] = Entry{1, digest, true, true};
  return true;
}

bool TrustModuleService::checkTrustModuleFile(const std::wstring& path) {
  return checkTrustModule(System::FileName::getFileName(path), nullptr, path);
}

bool TrustModuleService::isTrustedCode(const std::wstring& file, const System::Digest& digest) {
  const auto found = entries_.find(file);
  if (found == entries_.end() || found->second.trust == 0) return false;
  found->second.used = true;
  return found->second.digest == System::toHex(digest);
}

void TrustModuleService::trustCode(const std::wstring& file, const System::Digest& digest) {
  // A line break would end the section name in the list.
  if (file.find_first_of(L"\r\n") != std::wstring::npos) return;
  Entry& entry = entries_[file];
  const std::string hex = System::toHex(digest);
  if (entry.trust == 1 && entry.digest == hex) return;
  entry = Entry{1, hex, true, true};
  save();
}

}  // namespace Plugin
