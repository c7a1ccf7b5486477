#pragma once
// The trust list of plugin modules and script files: the user is asked once
// whether a module may run (through the dialog of the plugin port,
// neighbours.h), and the answer is kept in "%AppData%/module.ini" with a
// digest of the file's content, so that a file replaced at a trusted path
// is asked about again. The list also keeps the code that project and alias
// files carry, by the file's full path and the code's digest (the edit
// model asks the user); such an entry stays while its file exists. Used on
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
    // The content trusted, as hex; empty in lists written before content
    // was kept.
    std::string digest;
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
  // folder is the script's folder, null for a plugin module; path is the
  // module's file. A file that cannot be read is not trusted.
  bool checkTrustModule(const std::wstring& name, const std::wstring* folder, const std::wstring& path) override;
  bool checkTrustModuleFile(const std::wstring& path);
  // Code of a project or alias file, keyed by its full path. Keeping an
  // answer writes the list at once: start-up has saved it already.
  bool isTrustedCode(const std::wstring& file, const System::Digest& digest) override;
  void trustCode(const std::wstring& file, const System::Digest& digest) override;

  const std::unordered_map<std::wstring, Entry>& entries() const { return entries_; }

 private:
  std::unordered_map<std::wstring, Entry> entries_;
  System::Installer installed_;
};

}  // namespace Plugin
