#pragma once
// The trust list of plugin modules and script files: the user is asked once
// whether a module may run (through the dialog of the plugin port,
// neighbours.h), and the answer is kept in "%AppData%/module.ini". Used on
// the user-interface thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "effect/neighbours.h"
#include "system/installer.h"
#include "system/service.h"

namespace Plugin {

class TrustModuleService : public System::Service<TrustModuleService>, public Effect::TrustServices {
 public:
  struct Entry {
    std::int32_t trust = 0;
    bool used = false;
    bool changed = false;
  };

  // Loads the list and offers it to the effect framework.
  TrustModuleService();
  ~TrustModuleService() override;
  TrustModuleService(const TrustModuleService&) = delete;
  TrustModuleService& operator=(const TrustModuleService&) = delete;

  void load();
  void save();
  // folder is the script's folder, null for a plugin module.
  bool checkTrustModule(const std::wstring& name, const std::wstring* folder) override;
  bool checkTrustModuleFile(const std::wstring& path);

  const std::unordered_map<std::wstring, Entry>& entries() const { return entries_; }

 private:
  std::unordered_map<std::wstring, Entry> entries_;
  System::Installer installed_;
};

}  // namespace Plugin
