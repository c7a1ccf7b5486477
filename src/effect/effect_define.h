#pragma once
// The registry's records: one define per registered effect (its prototype
// and the user's per-effect defaults), movement and alias file.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/menu_define.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectBase;
class EffectService;
class MovementBase;

// Alias kinds as the menus see them.
enum AliasKind : std::uint8_t { kObjectAlias = 100, kEffectAlias = 101 };

// An entry of the effect menus.
class EffectMenuDefine : public Menu::MenuDefineBase {
 public:
  using MenuDefineBase::MenuDefineBase;
  virtual std::uint8_t getKind() = 0;
  virtual std::uint8_t getMediaType() = 0;
  virtual std::uint8_t getObjectType() = 0;
  virtual void createObject(std::int32_t layer, std::int32_t frame) = 0;
  virtual void addToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) = 0;
  virtual bool isSameEffect(const EffectBase& effect) const;
};

class EffectDefine final : public EffectMenuDefine {
 public:
  // Creates the prototype's shared resources.
  EffectDefine(std::int32_t id, std::shared_ptr<EffectBase> prototype);

  std::wstring getName() const override;
  std::wstring getDisplayName() const override;
  std::uint8_t getKind() override;
  std::uint8_t getMediaType() override;
  std::uint8_t getObjectType() override;
  void createObject(std::int32_t layer, std::int32_t frame) override;
  void addToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) override;
  // True for instances of this define's effect: the same name text, not an
  // equal one.
  bool isSameEffect(const EffectBase& effect) const override;

  // A new instance sharing the prototype's resources.
  std::shared_ptr<EffectBase> createEffect() const;
  // The prototype with the user's defaults applied on first use.
  EffectBase* getDefaultEffect();
  void saveDefaultEffect(EffectBase& effect);
  void resetDefaultEffect(EffectBase& effect);
  // "%Default%/<name>.effect", expanded.
  std::wstring getDefaultFilePath() const;

  const std::shared_ptr<EffectBase> prototype;
  bool defaultLoaded = false;
};

class MovementDefine final : public Menu::MenuDefineBase {
 public:
  MovementDefine(std::int32_t id, std::shared_ptr<MovementBase> movement);
  std::wstring getName() const override;
  std::wstring getDisplayName() const override;

  const std::shared_ptr<MovementBase> movement;
};

class AliasDefine final : public EffectMenuDefine {
 public:
  // extension "object" or "effect".
  AliasDefine(EffectService& registry, std::wstring name, std::wstring extension, AliasKind kind, std::int32_t id);

  std::wstring getName() const override { return name; }
  std::uint8_t getKind() override { return kind; }
  // Read from the alias file on first use; 0 while the file names no
  // registered effect.
  std::uint8_t getMediaType() override;
  std::uint8_t getObjectType() override;
  void createObject(std::int32_t layer, std::int32_t frame) override;
  void addToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) override;
  // "%Alias%/<name>.<extension>", expanded.
  std::wstring getFilePath() const;

  const std::wstring name;
  const std::wstring extension;
  const AliasKind kind;
  std::uint8_t mediaType = 0;
  std::uint8_t objectType = 0;

 private:
  void readTypes();
  EffectService& registry_;
};

// A name as a file name: characters that cannot stand in one, and the
// folder separators, become "_", so the file stays inside its folder.
std::wstring toFileNamePart(const std::wstring& name);

}  // namespace Effect
