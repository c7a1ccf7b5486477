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
#include "effect/neighbours.h"
#include "effect/script_file.h"
#include "system/log.h"

namespace Media {
class ShaderBase;
}

namespace Effect {

class ScriptEffect : public EffectBase {
 public:
  // A declared parameter: its script variable key and its item.
  struct Param {
    std::string key;
    EffectItem* item;
  };

  // One per script, shared by the prototype and every instance.
  struct CommonResource {
    ScriptSource script;
    // The prototype's declarations in header order; instances make their
    // items from them.
    std::vector<Param> params;
    // The script's compiled shader blocks by name: built by the script
    // engine on the first shader call, dropped when the source changes.
    using ShaderList = std::unordered_map<std::string, std::unique_ptr<Media::ShaderBase>>;

    // The kept list, or null; a caller keeps it alive while it uses it.
    std::shared_ptr<ShaderList> getShaderList() const {
      std::lock_guard<std::mutex> hold(script.mutex);
      return shaderList_;
    }
    // Keeps a list built from the given version of the source unless a list
    // is kept already or the source has changed since; returns the list to
    // use (the kept one, else the one given).
    std::shared_ptr<ShaderList> keepShaderList(std::shared_ptr<ShaderList> list, std::uint64_t version) {
      std::lock_guard<std::mutex> hold(script.mutex);
      if (shaderList_ != nullptr) return shaderList_;
      if (version == script.sourceVersion) shaderList_ = list;
      return list;
    }
    // A reload: the new text, and the list is built again on first use.
    void replaceSource(std::string text) {
      std::lock_guard<std::mutex> hold(script.mutex);
      script.source = std::move(text);
      ++script.sourceVersion;
      shaderList_.reset();
    }

   private:
    std::shared_ptr<ShaderList> shaderList_;
  };

  // The file dialog's filter of a script's file item.
  static const wchar_t kFileFilter[];

  ScriptEffect(std::wstring name, EffectKind kind, EffectMedia media, const wchar_t* category = L"");

  void createResource() override;
  // Shares the prototype's resource and makes this instance's items from
  // the prototype's declarations, each at the prototype's value.
  void shareResource(EffectBase& prototype) override;

  // Takes the record's name and source, copies the folder and parses the
  // header lines; labelTarget receives a "--label" line, language (null for
  // the default) chooses the plugin unless a "--script" line names one.
  void setScript(ScriptRecord record, const std::wstring& folder, std::wstring* labelTarget, const char* language);
  // A reload: only the source changes (and the shaders are compiled again);
  // items, name and header stay. Safe while instances run the script.
  void replaceScriptSource(ScriptRecord record);

  const ScriptSource* getScriptSource() const { return resource_ ? &resource_->script : nullptr; }
  // Whether the effect's whole script came with the project (a text
  // object's blocks) rather than with an installed script file; it runs
  // restricted unless that code is trusted.
  virtual bool runsProjectCode() const { return false; }
  // A piece of code that came with the project: the item that holds it and
  // the code as it runs (UTF-8).
  struct ProjectCode {
    const EffectItem* item;
    std::string code;
  };
  // Every such piece the effect holds: a raw or table value other than the
  // one the installed script declares (a value is a Lua expression), and a
  // text's blocks.
  virtual std::vector<ProjectCode> getProjectCode() const;
  // The Lua expression a raw or table value stands for.
  static std::string valueExpression(const EffectItem& item);
  // Whether the item bound to the key holds the value the script declares.
  bool holdsDeclaredValue(const std::string& key) const;

  // One run of the script in a render: it starts with the image (may be
  // none) and what it leaves is returned. Without a plugin the image stays
  // as it is. A standard exception is logged at WARN under the tag as
  // "script exception: %s" and gives no image. A template, so that only
  // code that knows images (the engine, the built-in effects) builds it.
  template <typename Image>
  std::unique_ptr<Image> runScript(Render::RenderObject& context, std::unique_ptr<Image> image,
                                   const std::string& source, const char* tag) {
    const ScriptSource* script = getScriptSource();
    if (script == nullptr || !script->plugin) return image;
    try {
      std::unique_ptr<EffectScriptInstance> run = script->plugin->createEffectInstance(*this, &context);
      run->setImage(std::move(image));
      run->executeEffect(source);
      return run->takeImage();
    } catch (const std::exception& e) {
      System::Log::warn(tag, "script exception: %s", e.what());
      return nullptr;
    }
  }
  const std::shared_ptr<CommonResource>& getResource() const { return resource_; }

  // Items the script declares, appended to the items and found by their
  // script variable name; the effect owns them. A variable declared twice
  // keeps its first item.
  EffectItemFile& addFileItem(const std::string& variable, std::wstring name, std::wstring path);
  EffectItemText& addTextItem(const std::string& variable, std::wstring name, std::wstring text);
  // Null when no item has that variable name.
  EffectItem* findVariable(const std::string& variable) const;
  // Every bound variable in declaration order.
  const std::vector<Param>& getVariables() const { return variableList_; }

  // A header declaration: the item is bound to the key and listed among the
  // resource's parameters. A key declared before makes no item (null). When
  // the item's constructor throws, the effect keeps no trace of it.
  template <typename Item, typename... Args>
  Item* declareParam(const std::string& key, Args&&... args) {
    if (variables_.count(key) != 0) return nullptr;
    Item& item = addVariable(key, makeItem<Item>(std::forward<Args>(args)...));
    resource_->params.push_back({key, &item});
    return &item;
  }
  // A value the header gives as text: a string between double quotes, a
  // table between braces, else a raw Lua value.
  EffectItem* addValueItem(const std::string& key, std::wstring label, const std::wstring& value);

  // Anchors of the script (obj.setanchor): the track bars track0 to track2
  // as x, y and z, or a table variable of comma-separated numbers, found
  // under its name or as a local.
  // Flags that setanchor gives its points.
  static constexpr std::uint32_t kAnchorIn = 0x1;
  static constexpr std::uint32_t kAnchorOut = 0x2;
  static constexpr std::uint32_t kAnchorTwoCoordinates = 0x800000;
  static constexpr std::uint32_t kAnchorThreeCoordinates = 0x1000000;
  // The number item of track0, track1 or track2; null when absent or not a
  // number item.
  EffectItemNumber* getTrackItem(std::int32_t index) const;
  // The values of the tracks 0 to coordinates - 1 at each section point of
  // the context's object, point by point; a missing track gives 0.
  std::vector<float> getTrackAnchorValues(const Render::RenderObject& context, std::int32_t coordinates,
                                          std::int32_t count) const;
  // The numbers of the table variable up to the first piece that is none;
  // empty without such a variable.
  std::vector<float> getTableValues(const std::string& name) const;
  void setTableValues(const std::string& name, const std::vector<float>& values);
  // A drag moves the tracks or the table entries the anchor stands for.
  bool anchorEvent(Anchor::AnchorEvent& event, std::uint32_t modifiers) override;

 private:
  void dragAnchor(Anchor::AnchorEvent& event);
  EffectItemString* findTableItem(const std::string& name) const;

  template <typename Item, typename... Args>
  std::unique_ptr<Item> makeItem(Args&&... args) {
    const std::size_t count = items.size();
    try {
      return std::make_unique<Item>(items, std::forward<Args>(args)...);
    } catch (...) {
      items.resize(count);
      throw;
    }
  }
  template <typename Item>
  Item& addVariable(const std::string& variable, std::unique_ptr<Item> item) {
    Item& added = *item;
    bindVariable(variable, std::move(item));
    return added;
  }
  void bindVariable(const std::string& variable, std::unique_ptr<EffectItem> item);
  void addCopy(const std::string& key, const EffectItem& prototype);

  std::wstring initialName_;  // the name until the resource holds it
  std::shared_ptr<CommonResource> resource_;
  std::vector<std::unique_ptr<EffectItem>> ownedItems_;
  std::unordered_map<std::string, EffectItem*> variables_;
  std::vector<Param> variableList_;
};

// The file-based script kinds: a dropped file goes to the script's file
// item.
class ScriptEffectDropFile : public ScriptEffect {
 public:
  using ScriptEffect::ScriptEffect;
  bool notifyEvent(NotifyEvent& event) override;
  bool isSupportedFile(const std::wstring& path) override;
  void initSettingControl(Component::EffectSetting& panel) override {
    if (const EffectItem* file = getFileItem()) enablePathTooltip(panel, *file);
  }

  // The first declared item that holds a file path, or null.
  EffectItem* getFileItem() const;
};

// A file-based kind: its fixed header values and its instance factory.
template <typename T>
class ScriptEffectKind : public ScriptEffectDropFile {
 public:
  ScriptEffectKind(std::wstring name, EffectKind kind, EffectMedia media, const wchar_t* category)
      : ScriptEffectDropFile(std::move(name), kind, media) {
    this->category = category;
  }
  // The engine's instance of the kind when it runs the kind in a render.
  std::shared_ptr<EffectBase> create() override {
    if (ScriptServices* scripts = neighbours().scripts)
      if (std::shared_ptr<ScriptEffect> made = scripts->createScriptEffect(*this)) return made;
    return std::make_shared<T>(name);
  }
};

// A custom object and an animation effect. Their instances come from the
// script engine, which runs the script in a render on the object's image;
// without the engine they are plain and give no image.
class ScriptInput : public ScriptEffectKind<ScriptInput> {
 public:
  explicit ScriptInput(std::wstring name)
      : ScriptEffectKind(std::move(name), kInput, kVideo, L"カスタムオブジェクト") {}
};

class ScriptFilter : public ScriptEffectKind<ScriptFilter> {
 public:
  explicit ScriptFilter(std::wstring name)
      : ScriptEffectKind(std::move(name), kFilter, kVideo, L"アニメーション効果") {}
};

// A camera effect: the script runs once as its camera scope begins.
class CameraScript final : public ScriptEffectKind<CameraScript> {
 public:
  explicit CameraScript(std::wstring name) : ScriptEffectKind(std::move(name), kFilter, kCameraLight, L"カメラ効果") {}
  void prepareVideo(Render::RenderObject& context) override;
};

// A scene change: its instances come from the engine, which hands the
// script the picture from before the object and the progress through it.
class SceneChangeScript : public ScriptEffectKind<SceneChangeScript> {
 public:
  explicit SceneChangeScript(std::wstring name)
      : ScriptEffectKind(std::move(name), kControl, kVideo, L"シーンチェンジ") {
    objectType = 5;
  }
};

}  // namespace Effect
