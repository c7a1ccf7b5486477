#include "effect/number_item.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effect/effect_items.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "system/curve.h"
#include "system/exception.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Effect {

std::int32_t roundToInt32(double value) {
  const double rounded = std::round(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max())) {
    return 0;
  }
  return static_cast<std::int32_t>(rounded);
}

namespace {

// Whether a point may be edited at the context's frame, for an item (or a
// group) holding valueCount values.
bool editableAt(const Render::RenderObject& context, std::size_t valueCount) {
  if (context.object == nullptr) return valueCount == 1;
  const auto& object = *context.object;
  if (context.frame == object.end) return true;
  if (context.section.offset == 0) {
    if (context.section.index == 0) return true;
    return valueCount == 1 || valueCount == object.boundaries.size() + 2;
  }
  return valueCount == 1;
}

std::string joinNumbers(const std::vector<double>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text.push_back(',');
    text += System::formatDecimal(numbers[i]);
  }
  return text;
}

std::vector<double> parseNumbers(const std::string& text) {
  std::vector<double> numbers;
  for (const auto& piece : System::splitComma(text)) numbers.push_back(std::stod(piece));
  return numbers;
}

double bezier(double p0, double p1, double p2, double p3, double u) {
  const double s = 1.0 - u;
  return s * s * s * p0 + 3.0 * u * s * s * p1 + 3.0 * u * u * s * p2 + u * u * u * p3;
}

}  // namespace

EffectItemNumber::EffectItemNumber(std::vector<EffectItem*>& items, std::wstring name, double defaultValue,
                                   double minimum, double maximum, double step, ItemType type)
    : ItemKindWithRow(items, type, std::move(name)),
      defaultValue(roundToInt32(defaultValue / step)),
      minimum(roundToInt32(minimum / step)),
      maximum(roundToInt32(maximum / step)),
      denominator(roundToInt32(1.0 / step)) {
  setMovement(defaultNoMove);
}

void EffectItemNumber::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemNumber>();
  values = source.values;
  defaultValue = source.defaultValue;
  minimum = source.minimum;
  maximum = source.maximum;
  denominator = source.denominator;
  movement = source.movement;
  curve = source.curve;
  params = source.params;
  flags = source.flags;
}

bool EffectItemNumber::equals(const EffectItem& other) const {
  const auto& source = other.to<EffectItemNumber>();
  return values == source.values && defaultValue == source.defaultValue && minimum == source.minimum &&
         maximum == source.maximum && denominator == source.denominator && movement == source.movement &&
         curve == source.curve && params == source.params && flags == source.flags;
}

// A number or check item its effect turned off has no row at all; other
// kinds keep theirs, greyed.
std::optional<ItemControlKind> EffectItemNumber::rowKind() const {
  if (!hasRow || !enabled) return std::nullopt;
  return ItemControlKind::Number;
}

// Values.

std::int32_t EffectItemNumber::toStored(double value) const { return roundToInt32(value * denominator); }

std::int32_t EffectItemNumber::limit(std::int64_t stored) const {
  if (stored > maximum) return maximum;
  if (stored < minimum) return minimum;
  return static_cast<std::int32_t>(stored);
}

void EffectItemNumber::setValue(double value, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return;
  values[index] = limit(toStored(value));
}

bool EffectItemNumber::addValue(double delta, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return false;
  const std::int32_t old = values[index];
  values[index] = limit(static_cast<std::int64_t>(old) + toStored(delta));
  return values[index] != old;
}

std::int32_t EffectItemNumber::clampValueIndex(std::int32_t index) const {
  if (values.empty()) {
    throw System::makeException("Effect::EffectItemNumber::clampValueIndex", "item value index out of range.");
  }
  if (index <= 0) return 0;
  const auto last = static_cast<std::int32_t>(values.size()) - 1;
  return index >= last ? last : index;
}

double EffectItemNumber::getPointValue(std::int32_t index) const {
  return static_cast<double>(values[clampValueIndex(index)]) / denominator;
}

namespace {
// The value index an anchor stands for, -1 for none.
std::int32_t anchorValueIndex(const EffectItemNumber& item, const ObjectTiming& object, std::int32_t pointId) {
  const auto count = static_cast<std::int32_t>(item.values.size());
  const auto n = static_cast<std::int32_t>(object.boundaries.size());
  if (count < 2 || pointId <= 0) return 0;
  if (pointId >= n + 1) return count - 1;
  return count == n + 2 ? pointId : -1;
}
}  // namespace

bool EffectItemNumber::setValueAtAnchor(const ObjectTiming& object, std::int32_t pointId, double value) {
  const std::vector<std::int32_t> before = values;
  if (pointId == kWholeObjectAnchor) {
    for (std::size_t i = 0; i < values.size(); ++i) setValue(value, static_cast<std::int32_t>(i));
  } else {
    const std::int32_t index = anchorValueIndex(*this, object, pointId);
    if (index < 0) return false;
    setValue(value, index);
  }
  return values != before;
}

bool EffectItemNumber::addValueAtAnchor(const ObjectTiming& object, std::int32_t pointId, double delta) {
  if (pointId == kWholeObjectAnchor) {
    bool changed = false;
    for (std::size_t i = 0; i < values.size(); ++i) changed |= addValue(delta, static_cast<std::int32_t>(i));
    return changed;
  }
  const std::int32_t index = anchorValueIndex(*this, object, pointId);
  return index >= 0 && addValue(delta, index);
}

bool EffectItemNumber::isEditableAtFrame(const Render::RenderObject& context) const {
  return editableAt(context, values.size());
}

bool EffectItemNumberGroup::isEditableAtFrame(const Render::RenderObject& context) const {
  std::size_t largest = 0;
  for (const auto* member : members) largest = std::max(largest, member->values.size());
  return editableAt(context, largest);
}

// Movement.

bool EffectItemNumber::isPerPoint() const { return movement != nullptr && movement->valueCount < 0; }

void EffectItemNumber::setMovement(MovementBase* newMovement) {
  movement = newMovement;
  const std::int32_t count = movement != nullptr ? movement->valueCount : 1;
  if (count >= 0) values.resize(static_cast<std::size_t>(count), defaultValue);
}

std::size_t EffectItemNumber::valueCount(std::int32_t pointCount) const {
  std::int32_t target = pointCount;
  if (movement != nullptr && movement->valueCount >= 0) {
    target = movement->valueCount;
  } else if ((flags & kTwoPoint) != 0) {
    target = 2;
  }
  return static_cast<std::size_t>(std::max(target, 0));
}

std::int32_t EffectItemNumber::resizeValues(std::int32_t pointCount) {
  const auto target = static_cast<std::int32_t>(valueCount(pointCount));
  while (values.size() > static_cast<std::size_t>(target)) {
    values.erase(values.size() >= 2 ? values.end() - 2 : values.begin());
  }
  while (values.size() < static_cast<std::size_t>(target)) {
    values.push_back(values.empty() ? defaultValue : values.back());
  }
  return target;
}

void EffectItemNumber::applyMovementSetting(const ObjectTiming& object) {
  if (movement == nullptr) return;
  const auto points = static_cast<std::int32_t>(object.boundaries.size()) + 2;
  const auto setBit = [&](std::uint32_t bit, bool on) {
    const std::uint32_t next = on ? (flags | bit) : (flags & ~bit);
    if (next == flags) return;
    flags = next;
    resizeValues(points);
  };
  setBit(kStartFlag, movement->startFlag == 1);
  setBit(kEndFlag, movement->endFlag == 1);
  setBit(kTwoPoint, movement->twoPoint > 0);
  curve = movement->defaultCurve;
  params = movement->defaultParams;
}

const std::vector<double>& EffectItemNumber::getMovementParams() {
  if (movement != nullptr && params.size() != movement->defaultParams.size()) params = movement->defaultParams;
  return params;
}

// What getMovementParams would give, without changing the item, so that
// render threads may read it.
const std::vector<double>& EffectItemNumber::effectiveParams() const {
  return (movement != nullptr && params.size() != movement->defaultParams.size()) ? movement->defaultParams : params;
}

double EffectItemNumber::getMovementParam(std::size_t index) const {
  const std::vector<double>& source = effectiveParams();
  return index < source.size() ? source[index] : 0.0;
}

std::size_t EffectItemNumber::getMovementParamCount() const { return effectiveParams().size(); }

const EffectItemNumber& EffectItemNumber::getGroupItem(std::int32_t k) const {
  if (group == nullptr || !group->linked || group->members.empty()) return *this;
  const auto& members = group->members;
  const auto it = std::find(members.begin(), members.end(), this);
  if (it == members.end()) return *this;
  const auto size = static_cast<std::int64_t>(members.size());
  const std::int64_t at = ((it - members.begin()) + k % size + size) % size;
  const EffectItemNumber* member = members[static_cast<std::size_t>(at)];
  if (member->movement != movement || member->flags != flags) return *this;
  return *member;
}

// Section points.

void EffectItemNumber::insertPoint(std::int32_t index, const SectionValueMap* map) {
  if (!isPerPoint() || (flags & kTwoPoint) != 0) return;
  std::int64_t position = static_cast<std::int64_t>(index) + 1;
  std::int32_t value = defaultValue;
  if (map != nullptr) {
    const auto it = map->find(this);
    if (it != map->end()) {
      value = toStored(it->second.value);
      if (it->second.sectionIndex != -1) position = static_cast<std::int64_t>(it->second.sectionIndex) + 1;
    }
  }
  const auto last = static_cast<std::int64_t>(values.empty() ? 0 : values.size() - 1);
  position = std::clamp<std::int64_t>(position, 0, last);
  values.insert(values.begin() + position, value);
}

void EffectItemNumber::setPointValue(std::int32_t index, const SectionValueMap* map) {
  if (!isPerPoint() || (flags & kTwoPoint) != 0) return;
  std::int32_t value = defaultValue;
  if (map != nullptr) {
    const auto it = map->find(this);
    if (it != map->end()) value = toStored(it->second.value);
  }
  values[clampValueIndex(index)] = value;
}

// Values at a frame.

void EffectItemNumber::positionAt(const Render::RenderObject& context, double position,
                                  Render::SectionTime& out) const {
  const auto& object = *context.object;
  if ((flags & kTwoPoint) != 0) {
    Render::SectionTime::setWhole(out, object, position);
  } else {
    Render::SectionTime::set(out, object, static_cast<std::int32_t>(std::floor(position)), position);
  }
}

double EffectItemNumber::getValue(const Render::RenderObject& context) const {
  if (movement == nullptr) return getPointValue(0);
  if ((flags & kTwoPoint) != 0) {
    Render::SectionTime whole;
    Render::SectionTime::setWhole(whole, *context.object, context.framePosition);
    return movement->getValue(*this, whole, context);
  }
  return movement->getValue(*this, context.section, context);
}

double EffectItemNumber::getValueAtFrame(const Render::RenderObject& context, std::int32_t frame) const {
  if (movement == nullptr) return getPointValue(0);
  Render::SectionTime position;
  positionAt(context, frame, position);
  return movement->getValue(*this, position, context);
}

double EffectItemNumber::getValueAtTime(const Render::RenderObject& context, double position) const {
  if (movement == nullptr) return getPointValue(0);
  Render::SectionTime section;
  positionAt(context, position, section);
  return movement->getValue(*this, section, context);
}

double EffectItemNumber::getPointPosition(const Render::RenderObject& context, double position) const {
  const auto& object = *context.object;
  if ((flags & kTwoPoint) != 0) return (position - object.start) / std::max(1, object.end - object.start);
  Render::SectionTime section;
  positionAt(context, position, section);
  return section.index + section.offset / section.length;
}

void EffectItemNumber::setTimeCurve(const std::vector<double>& values) {
  if (group != nullptr && group->linked) {
    for (EffectItemNumber* member : group->members) member->curve = values;
  } else {
    curve = values;
  }
}

double EffectItemNumber::applyTimeCurve(double x) const {
  if (movement == nullptr || !movement->timeControl || curve.size() < 4 || curve.size() % 4 != 0) return x;
  if (curve.size() == 4) {
    const double t = System::solveBezierParameter(0.0, curve[0], 1.0 - curve[2], 1.0, x, 1e-6);
    const double s = 1.0 - t;
    return 3.0 * t * s * s * curve[1] + 3.0 * t * t * s * (1.0 - curve[3]) + t * t * t;
  }
  const std::size_t points = curve.size() / 4;
  for (std::size_t k = 0; k + 1 < points; ++k) {
    const double* a = &curve[k * 4];
    const double* b = &curve[(k + 1) * 4];
    if (x <= b[0]) {
      const double t = System::solveBezierParameter(a[0], a[0] + a[2], b[0] - b[2], b[0], x, 1e-6);
      return bezier(a[1], a[1] + a[3], b[1] - b[3], b[1], t);
    }
  }
  return curve[(points - 1) * 4 + 1];
}

std::uint32_t EffectItemNumber::getRandomSeed() const {
  // FNV-1a 64 over the name's UTF-16LE bytes, converted on the fly so that
  // the random movement allocates nothing.
  std::uint64_t hash = 14695981039346656037ull;
  const auto addUnit = [&hash](std::uint32_t unit) {
    hash = (hash ^ (unit & 0xFF)) * 1099511628211ull;
    hash = (hash ^ ((unit >> 8) & 0xFF)) * 1099511628211ull;
  };
  for (const wchar_t c : name) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code > 0xFFFF) {
      addUnit(0xD800 + ((code - 0x10000) >> 10));
      addUnit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      addUnit(code);
    }
  }
  const auto den = static_cast<std::uint32_t>(denominator);
  const auto max = static_cast<std::uint32_t>(maximum);
  const auto min = static_cast<std::uint32_t>(minimum);
  return ((((den << 8) ^ max) << 8) ^ static_cast<std::uint32_t>(hash >> 32) ^ min ^
          static_cast<std::uint32_t>(hash));
}

// Text form.

std::string EffectItemNumber::formatValue(std::int32_t value) const {
  std::size_t decimals = 0;
  for (std::int32_t d = denominator; d >= 10; d /= 10) ++decimals;
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
  std::string digits = std::to_string(magnitude);
  if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - decimals, 1, '.');
  if (value < 0) digits.insert(0, 1, '-');
  return digits;
}

std::string EffectItemNumber::toString() const {
  if (movement == nullptr || movement == defaultNoMove) {
    return formatValue(values.empty() ? defaultValue : values.front());
  }
  std::string text;
  for (const std::int32_t value : values) {
    text += formatValue(value);
    text.push_back(',');
  }
  text += System::toUtf8(movement->name);
  text.push_back(',');
  text += std::to_string(flags);
  if (!params.empty()) text.append("|").append(joinNumbers(params));
  if (!curve.empty()) text.append("|").append(joinNumbers(curve));
  return text;
}

void EffectItemNumber::fromString(const std::string& text) {
  const auto plainValue = [&] {
    movement = defaultNoMove;
    curve.clear();
    flags = 0;
    values.resize(1, defaultValue);
    setValue(std::stod(text), 0);
  };
  // One value without a movement, as most items are stored, needs no
  // splitting: a project of many objects reads hundreds of thousands.
  if (text.find_first_of(",|") == std::string::npos) return plainValue();
  const auto parts = System::split(text, '|');
  const auto fields = System::splitComma(parts[0]);
  if (fields.size() < 2) {
    plainValue();
  } else {
    const auto k = static_cast<std::int32_t>(fields.size()) - 2;
    if (k <= 0) throw System::makeException("Effect::EffectItemNumber::fromString", "invalid effect parameter.");
    movement = &findMovement(System::toWide(fields[k]));
    curve.clear();
    params.clear();
    flags = static_cast<std::uint32_t>(std::stoi(fields[k + 1]));
    resizeValues(k);
    for (std::int32_t i = 0; i < k; ++i) setValue(std::stod(fields[i]), i);
  }
  if (parts.size() < 2 || movement == nullptr) return;
  std::size_t curvePart = 1;
  if (!movement->defaultParams.empty()) {
    params = parseNumbers(parts[1]);
    curvePart = 2;
  }
  if (movement->timeControl && curvePart < parts.size()) curve = parseNumbers(parts[curvePart]);
}

void EffectItemNumber::setMtoValue(const std::string& value, const std::wstring&, const wchar_t*, bool current) {
  if (current || neighbours().convertTrackValue == nullptr) {
    fromString(value);
  } else {
    fromString(neighbours().convertTrackValue(value));
  }
}

}  // namespace Effect
