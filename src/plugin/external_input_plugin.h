#pragma once
// Readers from external modules ("%Plugin%/*.tvi2"): a module exports one
// function that returns its table of functions, which this plugin presents
// to the input service like a built-in reader. Every call into the module
// runs under the structured-exception guard, and unless the module's table
// says otherwise under the plugin's mutex, since modules are not assumed to
// be thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/module/input_plugin.h"
#include "platform/os/module.h"
#include "plugin/input_plugin.h"
#include "plugin/module_table.h"
#include "system/exception.h"

namespace Plugin {

class ExternalInputPlugin : public InputPlugin {
 public:
  // Table flags.
  static constexpr std::int32_t kTableVideo = 1;
  static constexpr std::int32_t kTableAudio = 2;
  static constexpr std::int32_t kTableConcurrent = 0x10;
  static constexpr std::int32_t kTableTracks = 0x20;

  // Files refer to their plugin without owning it: every file must be gone
  // before its plugin.
  class ExternalInputFile : public InputFile {
   public:
    explicit ExternalInputFile(ExternalInputPlugin& owner);
    ~ExternalInputFile() override;
    // False when the module cannot read the file; the handle it returned is
    // kept and closed by the destructor.
    bool open(const std::wstring& path, std::int32_t track);
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block) override;
    std::int32_t timeToFrame(double seconds) override;

    ExternalInputPlugin* owner;
    const INPUT_PLUGIN_TABLE* table;
    INPUT_HANDLE handle = nullptr;
  };

  // Loads the module and copies its table; throws when it cannot.
  explicit ExternalInputPlugin(const std::wstring& modulePath);
  ~ExternalInputPlugin() override;

  std::shared_ptr<InputFile> createInputFile(const std::wstring& path, std::int32_t track) override;
  void showSetting(void* parentWindow) override;

  const std::wstring& getModulePath() const { return modulePath_; }
  const INPUT_PLUGIN_TABLE& getTable() const { return table_; }

 private:
  void initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* table);
  // Holds the plugin's mutex unless the module needs no serialisation.
  std::unique_lock<std::mutex> lockCalls();
  // Calls into the module under the guard; a fault names the call, the
  // place and the plugin's information text.
  template <typename F>
  decltype(auto) call(const char* function, const char* place, F&& f) {
    return System::guardedCall(function, place, std::forward<F>(f), &getInformation());
  }

  std::wstring modulePath_;
  ModulePointer module_;
  INPUT_PLUGIN_TABLE table_{};
  std::mutex mutex_;
};

}  // namespace Plugin
