#include "system/setting_service.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/os/system_info.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/memory_budget.h"
#include "system/process.h"
#include "system/setup_problem.h"
#include "system/text.h"

namespace Setting {

namespace {

// Loads the user's copy of a configuration file, then fills what it lacks
// from the copy beside the executable. Configuration files are never saved.
void loadConfiguration(System::IniFile& document, const wchar_t* name) {
  document.loadFile(std::wstring(L"%AppData%/") + name);
  document.loadFile(std::wstring(L"%AppInstall%/") + name, true);
  document.setModified(false);
}

// The standard string-to-int reading: leading blanks and a sign, digits up
// to the first other character; false without digits or out of range.
bool readLeadingInt(const std::string& text, int& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

std::string scaled(int value, float scale) {
  return std::to_string(std::max(1L, std::lround(static_cast<double>(value) * static_cast<double>(scale))));
}

// Without its style file no window can be laid out: name the missing data
// rather than the first key the layout lacks.
void requireProgramData(const wchar_t* name) {
  std::wstring user = std::wstring(L"%AppData%/") + name;
  std::wstring shipped = std::wstring(L"%AppInstall%/") + name;
  System::FileName::expandVariable(user);
  System::FileName::expandVariable(shipped);
  if (System::File::exists(user) || System::File::exists(shipped)) return;
  std::wstring install = L"%AppInstall%";
  System::FileName::expandVariable(install);
  throw System::makeSetupProblem(
      "Setting::SettingService::SettingService",
      System::toUtf8(L"The program's data files are missing: " + std::wstring(name) + L" is neither in " +
                     System::FileName::getDirectory(user) + L" nor in " + install +
                     L".\n\nPut the \"data\" folder that comes with the program beside it (" +
                     System::FileName::joinPath(install, L"data") + L") and start it again."));
}

std::int64_t counterNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

// The main ini document is counted like a service, in the record of IniFile.
System::IniFile* getMainIniFile() { return System::ServiceRecord<System::IniFile>::instance.load(std::memory_order_acquire); }

SystemSettings::SystemSettings() {
  loadConfiguration(systemConf, L"system.conf");
  System::acquire<System::IniFile>();

  counterFrequency = std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
  startCounter = counterNow();

  const Platform::SystemMetrics desktop = Platform::queryDesktopMetrics();
  keyRepeatDelay = desktop.keyRepeatDelay.value_or(keyRepeatDelay);
  keyRepeatInterval = desktop.keyRepeatInterval.value_or(keyRepeatInterval);
  caretBlinkTime = desktop.caretBlinkTime.value_or(caretBlinkTime);
  dragWidth = std::max(1, desktop.dragWidth.value_or(dragWidth));
  dragHeight = std::max(1, desktop.dragHeight.value_or(dragHeight));
  doubleClickTime = desktop.doubleClickTime.value_or(doubleClickTime);
  screenWidth = std::max(1, desktop.screenWidth.value_or(screenWidth));
  screenHeight = std::max(1, desktop.screenHeight.value_or(screenHeight));
  systemDpi = desktop.dpi.value_or(systemDpi);
  std::uint64_t kilobytes = 0;
  if (Platform::getPhysicallyInstalledSystemMemory(kilobytes)) {
    physicalMemory = static_cast<int>(std::min<std::uint64_t>(kilobytes / 1024, INT_MAX));
  } else {
    // Built for its log line only; start-up goes on with the assumed size.
    (void)System::makeLastErrorException("GetPhysicallyInstalledSystemMemory", "Setting::SettingService::System::System");
    physicalMemory = 16384;
  }
}

namespace {
// Thread priorities read "Config" keys of system.conf; a text that does not
// convert reads as absent.
int readConfigInt(const char* key) {
  const SettingService* service = SettingService::Get();
  if (service == nullptr) return 0;
  try {
    return service->configSection.document->getSection("Config").findValue(key).toInt(0);
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

SystemSettings::~SystemSettings() { System::release<System::IniFile>(); }

SettingService::SettingService() {
  ::System::IniFile& settings = *getMainIniFile();
  settings.loadFile(L"%AppData%/tavren2.ini");
  // Rewritten at every shutdown, changed or not.
  settings.setModified(true);

  requireProgramData(L"style.conf");
  loadConfiguration(styleConf, L"style.conf");
  loadConfiguration(effectConf, L"effect.conf");

  editConfig_.load(settings);
  editSaver_.emplace(editConfig_, settings);
  memoryConfig_.load(settings);
  memorySaver_.emplace(memoryConfig_, settings);
  setMemoryLimit(memoryLimit);

  applyHighDpiScaling();
  ::System::Process::setSettingSource(&readConfigInt);
  for (const SettingValueUpdater& update : settingValueUpdaters()) update(*this);
}

SettingService::~SettingService() {
  ::System::Process::setSettingSource(nullptr);
  ::System::MemoryBudget::setLimit(0);
}

void SettingService::setMemoryLimit(int megabytes) {
  memoryLimit = megabytes <= 0 ? 0 : std::max(kLeastMemoryLimit, megabytes);
  ::System::MemoryBudget::setLimit(static_cast<std::uint64_t>(memoryLimit) << 20);
}

void SettingService::applyHighDpiScaling() {
  // Read without adding the key: the Direct3D service owns that section.
  if (getMainIniFile()->getSection("Direct3D").findValue("HighDpiMode").toInt(0) == 0) return;
  if (systemDpi == 96) return;
  dpiScale = static_cast<float>(systemDpi) / 96.0f;

  for (auto [key, value] : styleConf.getSection("Layout")) {
    int number = 0;
    if (readLeadingInt(value.text, number)) value.text = scaled(number, dpiScale);
  }
  // "size,face": the size scales, the face stays; pieces after it are dropped.
  for (auto [key, value] : styleConf.getSection("Font")) {
    const std::vector<::System::IniFile::VALUE> pieces = value.split(',');
    int number = 0;
    if (!readLeadingInt(pieces[0].text, number)) continue;
    std::string text = scaled(number, dpiScale);
    if (pieces.size() > 1) text += "," + pieces[1].text;
    value.text = text;
  }
}

}  // namespace Setting
