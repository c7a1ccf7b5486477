#pragma once
// The number item: one value per section point in step units, turned into a
// value at any frame by its movement.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/effect_item.h"
#include "effect/render_context.h"

namespace Effect {

class MovementBase;
class MovementDefine;
class EffectItemNumberGroup;
class EffectItemNumber;

// Anchor ids: 0 .. n + 1 the section points, this one the whole object.
constexpr std::int32_t kWholeObjectAnchor = 100000000;

// Values of items at a frame, in item units, with the section index that a
// time-control movement used (-1 for none).
struct SectionValue {
  double value = 0;
  std::int32_t sectionIndex = -1;
};
using SectionValueMap = std::unordered_map<const EffectItemNumber*, SectionValue>;

class EffectItemNumber : public ItemKindWithRow<EffectItemNumber, ItemControlKind::Number> {
 public:
  enum Flag : std::uint32_t {
    kStartFlag = 1u << 0,  // "加速"
    kEndFlag = 1u << 1,    // "減速"
    kTwoPoint = 1u << 2,   // "中間点無視"
  };
  using MovementListEditor = std::function<void(std::vector<MovementDefine*>&)>;

  // default, minimum and maximum in item units; step is the unit of storage.
  EffectItemNumber(std::vector<EffectItem*>& items, std::wstring name, double defaultValue, double minimum,
                   double maximum, double step, ItemType type = kItemNumber);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void setMtoValue(const std::string& value, const std::wstring& key, const wchar_t* effectName,
                   bool current) override;
  std::optional<ItemControlKind> rowKind() const;

  // Values.
  void setValue(double value, std::int32_t index);
  bool addValue(double delta, std::int32_t index);
  std::int32_t clampValueIndex(std::int32_t index) const;
  // Value index in item units (clamped index).
  double getPointValue(std::int32_t index) const;
  bool setValueAtAnchor(const ObjectTiming& object, std::int32_t pointId, double value);
  bool addValueAtAnchor(const ObjectTiming& object, std::int32_t pointId, double delta);
  bool isEditableAtFrame(const Render::RenderObject& context) const;

  // Movement.
  void setMovement(MovementBase* movement);
  std::int32_t resizeValues(std::int32_t pointCount);
  void applyMovementSetting(const ObjectTiming& object);
  const std::vector<double>& getMovementParams();
  double getMovementParam(std::size_t index) const;
  // How many parameters getMovementParams would give.
  std::size_t getMovementParamCount() const;
  const EffectItemNumber& getGroupItem(std::int32_t k) const;

  // Section points.
  void insertPoint(std::int32_t index, const SectionValueMap* map);
  void setPointValue(std::int32_t index, const SectionValueMap* map);

  // Values at a frame.
  double getValue(const Render::RenderObject& context) const;
  double getValueAtFrame(const Render::RenderObject& context, std::int32_t frame) const;
  double getValueAtTime(const Render::RenderObject& context, double position) const;
  double getPointPosition(const Render::RenderObject& context, double position) const;
  double applyTimeCurve(double progress) const;
  // Stores a time-control curve; a group sharing one movement shares it.
  void setTimeCurve(const std::vector<double>& values);
  std::uint32_t getRandomSeed() const;

  // Stored integer to fixed-point text with log10(denominator) decimals.
  std::string formatValue(std::int32_t value) const;
  bool isPerPoint() const;
  std::size_t valueCount(std::int32_t pointCount) const override;

  std::vector<std::int32_t> values;
  std::int32_t defaultValue;
  std::int32_t minimum;
  std::int32_t maximum;
  std::int32_t denominator;
  MovementBase* movement = nullptr;
  std::vector<double> curve;
  std::vector<double> params;
  std::uint32_t flags = 0;
  EffectItemNumberGroup* group = nullptr;
  MovementListEditor movementListEditor;
  bool hasRow = true;
  const wchar_t* zeroLabel = nullptr;

 private:
  const std::vector<double>& effectiveParams() const;
  std::int32_t toStored(double value) const;
  std::int32_t limit(std::int64_t stored) const;
  void positionAt(const Render::RenderObject& context, double position, Render::SectionTime& out) const;
};

// A number item naming a target layer (the camera target).
class EffectItemLayerObject : public ItemKind<EffectItemLayerObject, EffectItemNumber> {
 public:
  using ItemKind::ItemKind;
};

// lround to 32 bits: half away from zero, 0 outside the range.
std::int32_t roundToInt32(double value);

}  // namespace Effect
