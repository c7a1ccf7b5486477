#include "system/translate_service.h"

#include <algorithm>
#include <filesystem>

#include "platform/os/error.h"
#include "platform/os/system_info.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/neighbours.h"
#include "system/setting_service.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Translate {

namespace {
std::atomic<bool> g_active{false};

constexpr const char* kSectionNames[kTableCount] = {"Effect", "Message", "Menu", "Dialog", "Name"};

// The language files shipped beside the executable, found after the
// user's own: a file the user drops under the same name wins.
constexpr const wchar_t* kShippedFolder = L"%AppInstall%/Language/";

// The file of a language: the user's copy when there is one, else the
// shipped one, else the user's (missing) path.
std::wstring languageFilePath(const std::wstring& language) {
  std::wstring own = L"%Language%/" + language + L".tvl2";
  System::FileName::expandVariable(own);
  if (System::File::isFile(own)) return own;
  std::wstring shipped = kShippedFolder + language + L".tvl2";
  System::FileName::expandVariable(shipped);
  return System::File::isFile(shipped) ? shipped : own;
}

// "\n" written as two characters stands for a line feed.
std::wstring unescape(std::wstring text) {
  System::replaceAll(text, L"\\n", L"\n");
  return text;
}
}  // namespace

const wchar_t* TranslateTable::translate(const wchar_t* text) const {
  if (text == nullptr) return nullptr;
  const auto found = map_.find(text);
  return found == map_.end() ? text : found->second.c_str();
}

bool isActive() { return g_active.load(std::memory_order_acquire); }

const wchar_t* translate(Table table, const wchar_t* text) {
  if (!isActive()) return text;
  const TranslateService* service = TranslateService::Get();
  return service != nullptr ? service->getTable(table).translate(text) : text;
}

TranslateService::TranslateService() {
  generations_.push_back(std::make_unique<Tables>());
  current_.store(generations_.back().get(), std::memory_order_release);
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(System::IniFile());
  }
  load();
}

TranslateService::~TranslateService() { g_active.store(false, std::memory_order_release); }

const TranslateTable& TranslateService::getTable(Table table) const {
  return current_.load(std::memory_order_acquire)->tables[static_cast<int>(table)];
}

std::wstring TranslateService::translateMenu(const std::wstring& text) const {
  if (!isActive()) return text;
  const TranslateTable& menu = menuTable();
  const auto found = menu.find(text);
  return found == menu.end() ? text : found->second;
}

void TranslateService::load() {
  readLanguageFile();
  // The toolkit's own texts follow the interface, Japanese without a file.
  if (auto toolkit = System::neighbours().toolkitLanguage) toolkit(isActive() ? language : L"Japanese");
}

void TranslateService::readLanguageFile() {
  if (language == L"*") {
    // Chosen once: the result is saved with the section.
    language.clear();
    if (!Platform::isUserUiLanguageJapanese()) {
      const std::vector<std::wstring> languages = getLanguageList();
      if (languages.size() > 1) language = languages[1];
    }
  }
  if (language.empty()) {
    g_active.store(false, std::memory_order_release);
    return;
  }
  try {
    System::IniFile file;
    file.loadFile(languageFilePath(language));
    auto fresh = std::make_unique<Tables>();
    for (int i = 0; i < kTableCount; ++i) {
      for (auto [key, value] : file.getSection(kSectionNames[i])) {
        std::wstring source = unescape(System::toWide(key));
        std::wstring translation = unescape(value.toString(source));
        fresh->tables[i].set(std::move(source), std::move(translation));
      }
    }
    generations_.push_back(std::move(fresh));
    current_.store(generations_.back().get(), std::memory_order_release);
    g_active.store(true, std::memory_order_release);
  } catch (const std::exception&) {
    // The next start does not try the same file again.
    language.clear();
    g_active.store(false, std::memory_order_release);
  }
}

void TranslateService::reload() {
  load();
  if (auto rebuild = System::neighbours().rebuildUserInterface) rebuild();
}

void TranslateService::registerLanguageFile(const std::wstring& path) {
  std::wstring source = path;
  System::FileName::expandVariable(source);
  std::wstring destination = L"%Language%/" + System::FileName::getFileName(path);
  System::FileName::expandVariable(destination);
  const std::filesystem::path from = System::nativePath(source);
  const std::filesystem::path to = System::nativePath(destination);
  std::error_code error;
  // A file dropped from the language folder itself is already in place.
  if (!std::filesystem::equivalent(from, to, error))
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    Platform::setLastErrorFromErrno(error.value());
    throw System::makeLastErrorException("CopyFile", "Translate::TranslateService::registerLanguageFile");
  }
  language = System::FileName::getBaseName(destination);
  reload();

  const std::wstring text = translate(Table::Message, L"言語ファイルを設定しました");
  if (auto show = System::neighbours().showInformation)
    show(text);
  else
    System::Log::infoW("Translate::TranslateService::registerLanguageFile", L"%s", text.c_str());
}

std::vector<std::wstring> TranslateService::getLanguageList() const {
  std::vector<std::wstring> languages{L"Default"};
  for (const System::FileEntry& entry : System::File::findFiles(L"%Language%/*.tvl2"))
    languages.push_back(System::FileName::getBaseName(entry.path));
  for (const System::FileEntry& entry : System::File::findFiles(std::wstring(kShippedFolder) + L"*.tvl2")) {
    std::wstring stem = System::FileName::getBaseName(entry.path);
    if (std::find(languages.begin(), languages.end(), stem) == languages.end()) languages.push_back(std::move(stem));
  }
  return languages;
}

}  // namespace Translate
