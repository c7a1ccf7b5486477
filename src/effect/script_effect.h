#pragma once
// Effects whose behaviour is a script: the base that holds the script's
// shared source record and the four kinds the script files define. The
// script engine declares their items from the header lines and runs them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/effect_base.h"
#include "effect/effect_items.h"
#include "effect/movement.h"
#include "effect/script_file.h"

namespace Effect {

class ScriptEffect : public EffectBase {
 public:
  // One per script, shared by the prototype and every instance.
  struct CommonResource {
    ScriptSource script;
  };

  ScriptEffect(std::wstring name, std::uint8_t kind, std::uint8_t media);

  void createResource() override;
  void shareResource(EffectBase& prototype) override;

  // Takes the record's name and source, copies the folder and parses the
  // header lines; labelTarget receives a "--label" line, language (null for
  // the default) chooses the plugin unless a "--script" line names one.
  void setScript(ScriptRecord record, const std::wstring& folder, std::wstring* labelTarget, const char* language);
  // A reload: only the source changes; items, name and header stay.
  void replaceScriptSource(ScriptRecord record);

  const ScriptSource* getScriptSource() const { return resource_ ? &resource_->script : nullptr; }
  const std::shared_ptr<CommonResource>& getResource() const { return resource_; }

  // Items the script declares, appended to the items and found by their
  // script variable name; the effect owns them. A variable declared twice
  // keeps its first item.
  EffectItemFile& addFileItem(const std::string& variable, std::wstring name, std::wstring path);
  EffectItemText& addTextItem(const std::string& variable, std::wstring name, std::wstring text);
  // Null when no item has that variable name.
  EffectItem* findVariable(const std::string& variable) const;

 private:
  template <typename Item>
  Item& addVariable(const std::string& variable, std::unique_ptr<Item> item);

  std::wstring initialName_;  // the name until the resource holds it
  std::shared_ptr<CommonResource> resource_;
  std::vector<std::unique_ptr<EffectItem>> ownedItems_;
  std::unordered_map<std::string, EffectItem*> variables_;
};

// The file-based script kinds.
class ScriptEffectDropFile : public ScriptEffect {
 public:
  using ScriptEffect::ScriptEffect;
};

// A file-based kind: its fixed header values and its instance factory.
template <typename T>
class ScriptEffectKind : public ScriptEffectDropFile {
 public:
  ScriptEffectKind(std::wstring name, std::uint8_t kind, std::uint8_t media, const wchar_t* category)
      : ScriptEffectDropFile(std::move(name), kind, media) {
    this->category = category;
  }
  std::shared_ptr<EffectBase> create() override { return std::make_shared<T>(name); }
};

class ScriptInput final : public ScriptEffectKind<ScriptInput> {
 public:
  explicit ScriptInput(std::wstring name)
      : ScriptEffectKind(std::move(name), kInput, kVideo, L"カスタムオブジェクト") {}
};

class ScriptFilter final : public ScriptEffectKind<ScriptFilter> {
 public:
  explicit ScriptFilter(std::wstring name)
      : ScriptEffectKind(std::move(name), kFilter, kVideo, L"アニメーション効果") {}
};

class CameraScript final : public ScriptEffectKind<CameraScript> {
 public:
  explicit CameraScript(std::wstring name) : ScriptEffectKind(std::move(name), kFilter, kCameraLight, L"カメラ効果") {}
};

class SceneChangeScript final : public ScriptEffectKind<SceneChangeScript> {
 public:
  explicit SceneChangeScript(std::wstring name)
      : ScriptEffectKind(std::move(name), kControl, kVideo, L"シーンチェンジ") {
    objectType = 5;
  }
};

}  // namespace Effect
