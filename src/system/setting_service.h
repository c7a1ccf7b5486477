#pragma once
// The setting service: the configuration files "system.conf", "style.conf"
// and "effect.conf" (each read from "%AppData%" and completed from the copy
// beside the executable), the main ini document "%AppData%/tavren2.ini" into
// which every component saves its section, a few system values measured
// once, the "Edit" section with the defaults of new projects, the memory
// budget the user set ("Memory"), and the scaling of layout values for
// high-DPI screens. Filled once at start-up on
// the user-interface thread and read without locks afterwards.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/config.h"
#include "system/ini_file.h"
#include "system/service.h"

namespace Setting {

class SettingService;

// The process-wide main ini document: created by the first setting service,
// saved and destroyed when the last one goes. Null while none exists.
System::IniFile* getMainIniFile();

// A section of a configuration document, resolved on every read. Reading a
// missing key adds it empty to the in-memory document, which is never saved.
struct SectionHandle {
  const char* name;
  System::IniFile* document;
  System::IniFile::VALUE& getValue(const char* key) const { return document->getValue(name, key); }
};

// The system part of the service, built first.
class SystemSettings {
 public:
  SystemSettings();
  ~SystemSettings();
  SystemSettings(const SystemSettings&) = delete;
  SystemSettings& operator=(const SystemSettings&) = delete;

  System::IniFile systemConf;
  SectionHandle configSection{"Config", &systemConf};
  SectionHandle frameRateSection{"FrameRate", &systemConf};
  SectionHandle keyCodeSection{"KeyCode", &systemConf};

  // Elapsed time for scripts: (counter now - startCounter) / counterFrequency.
  std::int64_t startCounter = 0;
  std::int64_t counterFrequency = 1;

  int keyRepeatDelay = 500;
  int keyRepeatInterval = 100;
  int caretBlinkTime = 500;
  int dragWidth = 6;
  int dragHeight = 6;
  int doubleClickTime = 500;
  int screenWidth = 1920;
  int screenHeight = 1080;
  int physicalMemory = 16384;  // MB
  int videoMemory = 65536;     // MB, upper limit of the GPU cache setting
  float dpiScale = 1.0f;
  int systemDpi = 96;  // as the desktop told it
};

class SettingService : public System::Service<SettingService>, public SystemSettings {
 public:
  using System = SystemSettings;

  SettingService();
  ~SettingService();

  ::System::IniFile styleConf;
  SectionHandle colorSection{"Color", &styleConf};
  SectionHandle layoutSection{"Layout", &styleConf};
  SectionHandle fontSection{"Font", &styleConf};
  SectionHandle formatSection{"Format", &styleConf};

  ::System::IniFile effectConf;

  // "Edit": defaults of new projects and scenes, and one editing option.
  int projectWidth = 1920;
  int projectHeight = 1080;
  int projectVideoRate = 30;
  int projectVideoScale = 1;
  int projectAudioRate = 44100;
  float tempoBeatPerMinute = 120.0f;
  int tempoBeatTime = 4;
  float tempoOffsetTime = 0.0f;
  int gridWidth = 200;
  int gridHeight = 200;
  std::wstring gridX = L"16,-16";
  std::wstring gridY = L"16,-16";
  float gridStep = 200.0f;
  float gridRange = 10000.0f;
  int enableEnterSubmit = 0;

  // "Memory": the memory budget in MB (system/memory_budget.h); 0 follows
  // the machine's memory.
  int memoryLimit = 0;
  // The least budget that may be set, in MB.
  static constexpr int kLeastMemoryLimit = 16;
  // Keeps the budget and sets it at once, whether it comes from the file or
  // the settings dialog: 0 (or below) follows the machine, and a value
  // below the least is taken as the least.
  void setMemoryLimit(int megabytes);

 private:
  void applyHighDpiScaling();

  ::System::Config editConfig_{"Edit"};
  ::System::Config::Int projectWidthKey_{editConfig_, "ProjectWidth", &projectWidth};
  ::System::Config::Int projectHeightKey_{editConfig_, "ProjectHeight", &projectHeight};
  ::System::Config::Int projectVideoRateKey_{editConfig_, "ProjectVideoRate", &projectVideoRate};
  ::System::Config::Int projectVideoScaleKey_{editConfig_, "ProjectVideoScale", &projectVideoScale};
  ::System::Config::Int projectAudioRateKey_{editConfig_, "ProjectAudioRate", &projectAudioRate};
  ::System::Config::Float tempoBeatPerMinuteKey_{editConfig_, "TempoBeatPerMinute", &tempoBeatPerMinute};
  ::System::Config::Int tempoBeatTimeKey_{editConfig_, "TempoBeatTime", &tempoBeatTime};
  ::System::Config::Float tempoOffsetTimeKey_{editConfig_, "TempoOffsetTime", &tempoOffsetTime};
  ::System::Config::Int gridWidthKey_{editConfig_, "GridWidth", &gridWidth};
  ::System::Config::Int gridHeightKey_{editConfig_, "GridHeight", &gridHeight};
  ::System::Config::String gridXKey_{editConfig_, "GridX", &gridX};
  ::System::Config::String gridYKey_{editConfig_, "GridY", &gridY};
  ::System::Config::Float gridStepKey_{editConfig_, "GridStep", &gridStep};
  ::System::Config::Float gridRangeKey_{editConfig_, "GridRange", &gridRange};
  ::System::Config::Int enableEnterSubmitKey_{editConfig_, "EnableEnterSubmit", &enableEnterSubmit};
  std::optional<::System::Config::Saver> editSaver_;

  ::System::Config memoryConfig_{"Memory"};
  ::System::Config::Int memoryLimitKey_{memoryConfig_, "MemoryLimit", &memoryLimit};
  std::optional<::System::Config::Saver> memorySaver_;
};

// Updaters of the setting-derived values: filled before the entry point,
// run in order once at the end of the service's construction.
using SettingValueUpdater = std::function<void(SettingService&)>;
std::vector<SettingValueUpdater>& settingValueUpdaters();

}  // namespace Setting
