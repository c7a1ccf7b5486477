#pragma once
// Exporters from external modules ("%Plugin%/*.tvo2"): a module exports one
// function that returns its table, and its func_output performs a whole
// export, pulling frames and sound through the callbacks of the OUTPUT_INFO
// it is handed. Every call into the module runs under the
// structured-exception guard; the callbacks run inside func_output, on
// "OutputFileWorker", and reach the one export that runs.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/module/output_plugin.h"
#include "platform/os/module.h"
#include "plugin/module_table.h"
#include "plugin/output_plugin.h"
#include "system/exception.h"

namespace Plugin {

class ExternalOutputPlugin : public OutputPlugin {
 public:
  // Table flags.
  static constexpr std::int32_t kTableVideo = 1;
  static constexpr std::int32_t kTableAudio = 2;

  // Loads the module and copies its table; throws when it cannot.
  explicit ExternalOutputPlugin(const std::wstring& modulePath);
  ~ExternalOutputPlugin() override;

  std::shared_ptr<OutputFile> createOutputFile() override;
  void showSetting() override;
  std::wstring getSettingText() override;

  const OUTPUT_PLUGIN_TABLE& getTable() const { return table_; }
  const std::wstring& getModulePath() const { return modulePath_; }

  // Calls into the module under the guard; a fault names the call, the
  // place and the plugin's information text.
  template <typename F>
  decltype(auto) call(const char* function, const char* place, F&& f) {
    return System::guardedCall(function, place, std::forward<F>(f), &getInformation());
  }

 private:
  void initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table);

  std::wstring modulePath_;
  ModulePointer module_;
  OUTPUT_PLUGIN_TABLE table_{};
};

class ExternalOutputFile : public OutputFile {
 public:
  ExternalOutputFile(ExternalOutputPlugin& plugin, std::wstring path);
  // The module's own result.
  bool save() override;
  // The module writes its files itself, as it likes.
  bool keepsPreviousFiles() const override { return false; }

  // The callbacks of OUTPUT_INFO.
  static void* getVideo(std::int32_t frame, std::uint32_t format);
  static void* getAudio(std::int32_t start, std::int32_t length, std::int32_t* read, std::uint32_t format);
  static bool isAbort();
  static void setRemainingTime(std::int32_t now, std::int32_t total);
  static void setBufferSize(std::int32_t videoSize, std::int32_t audioSize);

 private:
  ExternalOutputPlugin& plugin_;
};

}  // namespace Plugin
