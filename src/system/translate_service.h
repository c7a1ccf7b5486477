#pragma once
// Translation of the Japanese user interface through a language file
// ("%Language%/<name>.tvl2", or the one shipped beside the executable in
// "Language/" when the user has none of that name) chosen in the main ini
// section "Translate".
// The five tables are replaced whole by each load: a table once handed out
// is never changed or freed while the service lives, so render threads may
// look texts up while the user switches the language, and a translated text
// stays valid after a reload.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "system/config.h"
#include "system/service.h"

namespace Translate {

class TranslateTable {
 public:
  using Map = std::unordered_map<std::wstring, std::wstring>;

  // The translation, or the argument itself (same pointer) when the text is
  // not in the table; null gives null.
  const wchar_t* translate(const wchar_t* text) const;
  Map::const_iterator find(const std::wstring& text) const { return map_.find(text); }
  Map::const_iterator end() const { return map_.end(); }
  std::size_t size() const { return map_.size(); }

  void set(std::wstring source, std::wstring translation) { map_[std::move(source)] = std::move(translation); }

 private:
  Map map_;
};

// The sections of a language file, one table each, in this order.
enum class Table { Effect, Message, Menu, Dialog, Name };
constexpr int kTableCount = 5;

// True once a language file has been loaded; while false, texts are used as
// they are.
bool isActive();

// The text through the given table while translation is active and the
// service exists; otherwise the text itself.
const wchar_t* translate(Table table, const wchar_t* text);

class TranslateService : public System::Service<TranslateService> {
 public:
  TranslateService();
  ~TranslateService();
  TranslateService(const TranslateService&) = delete;
  TranslateService& operator=(const TranslateService&) = delete;

  const TranslateTable& getTable(Table table) const;
  const TranslateTable& effectTable() const { return getTable(Table::Effect); }
  const TranslateTable& messageTable() const { return getTable(Table::Message); }
  const TranslateTable& menuTable() const { return getTable(Table::Menu); }
  const TranslateTable& dialogTable() const { return getTable(Table::Dialog); }
  const TranslateTable& nameTable() const { return getTable(Table::Name); }

  // The "Menu" translation while active and found, else the text.
  std::wstring translateMenu(const std::wstring& text) const;

  // Reads the chosen language file into fresh tables and gives the
  // toolkit's own texts the same language; never throws.
  void load();
  // load, then rebuilds the texts of the running user interface.
  void reload();
  // Copies a language file into "%Language%", chooses it and reloads.
  void registerLanguageFile(const std::wstring& path);
  // "Default", then the stem of every "%Language%/*.tvl2", then those of
  // the shipped language files the user has no copy of.
  std::vector<std::wstring> getLanguageList() const;

  // The stem of the chosen language file, "*" to choose automatically, or
  // empty for none. Saved into the main ini document at shutdown.
  std::wstring language;

 private:
  struct Tables {
    TranslateTable tables[kTableCount];
  };

  // load without telling the toolkit.
  void readLanguageFile();

  std::atomic<const Tables*> current_{nullptr};
  // Every generation handed out stays until the service goes. Only load,
  // on the user-interface thread, adds to it.
  std::vector<std::unique_ptr<Tables>> generations_;

  System::Config config_{"Translate"};
  System::Config::Path languageKey_{config_, "Language", &language, L"*"};
  std::optional<System::Config::Saver> saver_;
};

}  // namespace Translate
