// Reads any bytes as each ini-format file of the program: as a plain
// document, whose every value goes through every conversion and which must
// save and read back the same; as system.conf, style.conf and the main ini
// file of the setting service (on a screen that scales the layout); as
// keyboard.ini of the shortcuts; and as a language file.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_install.h"
#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"
#include "system/ini_file.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "window/shortcut_manager.h"

namespace {

using System::IniFile;

// Sections, then each key and value, in order.
std::vector<std::string> contentsOf(const IniFile& document) {
  std::vector<std::string> contents;
  for (const std::string& name : document.sectionNames()) {
    contents.push_back("[" + name);
    for (const auto& [key, value] : document.getSection(name)) {
      contents.push_back(key);
      contents.push_back(value.text);
    }
  }
  return contents;
}

// Each conversion may refuse the text with its error, never fault.
template <typename Convert>
void attempt(Convert convert) {
  try {
    convert();
  } catch (const std::exception&) {
  }
}

void convertEach(const IniFile& document) {
  for (const std::string& name : document.sectionNames()) {
    for (const auto& entry : document.getSection(name)) {
      const IniFile::VALUE& value = entry.second;
      attempt([&value] { value.toInt(0); });
      attempt([&value] { value.toFloat(0); });
      attempt([&value] { value.toDouble(); });
      attempt([&value] { value.toRGBA(); });
      value.toString(L"");
      value.describe();
      for (const IniFile::VALUE& piece : value.split(',')) piece.describe();
    }
  }
}

void readAsDocument(const std::wstring& input) {
  const Fuzz::Installation& installation = Fuzz::Installation::get();
  IniFile document;
  document.loadFile(input);
  convertEach(document);
  const std::wstring saved = installation.path("saved.ini");
  IniFile::Save(document, saved);
  IniFile again;
  again.loadFile(saved);
  if (contentsOf(again) != contentsOf(document)) std::abort();  // a save lost or changed what was read
}

// Acquires the service; false when its construction refused the files
// (a required key that does not convert stops the start-up with its error).
template <typename Service>
bool acquired() {
  try {
    System::acquire<Service>();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The program's own files, read by the services that own them: the input
// is the user's copy of each, completed by the shipped ones.
void readAsProgramFiles(const std::uint8_t* data, std::size_t size) {
  const Fuzz::Installation& installation = Fuzz::Installation::get();
  static const bool shipped = [&installation] {
    for (const char* name : {"system.conf", "style.conf", "effect.conf"}) {
      std::filesystem::copy_file(std::string(TAVREN_DATA_DIR "/") + name, installation.folder() + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return true;
  }();
  (void)shipped;
  for (const char* name : {"data/tavren2.ini", "data/system.conf", "data/style.conf", "data/effect.conf",
                           "data/keyboard.ini", "data/Language/fuzz.tvl2"}) {
    Fuzz::Installation::write(installation.path(name), data, size);
  }
  const bool settings = acquired<Setting::SettingService>();
  const bool shortcuts = acquired<Window::ShortcutManager>();
  if (acquired<Translate::TranslateService>()) {
    Translate::TranslateService::Get()->language = L"fuzz";
    Translate::TranslateService::Get()->load();
    Translate::translate(Translate::Table::Menu, L"ファイル");
    System::release<Translate::TranslateService>();
  }
  if (shortcuts) System::release<Window::ShortcutManager>();
  if (settings) System::release<Setting::SettingService>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static System::Installer screen(Platform::neighbours().desktopMetrics,
                                  [](Platform::SystemMetrics& metrics) {
                                    metrics = {};
                                    metrics.dpi = 144;
                                  });
  const Fuzz::Installation& installation = Fuzz::Installation::get();
  const std::wstring input = installation.path("input.ini");
  Fuzz::Installation::write(input, data, size);
  readAsDocument(input);
  readAsProgramFiles(data, size);
  Fuzz::Installation::takeErrorCount();
  return 0;
}
