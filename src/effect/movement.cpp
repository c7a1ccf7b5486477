#include "effect/movement.h"

#include <algorithm>
#include <cmath>

#include "effect/failing_object.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "system/curve.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Effect {

std::wstring ScriptSource::shownName() const { return Translate::translate(Translate::Table::Effect, name.c_str()); }

MovementBase* defaultNoMove = nullptr;
MovementBase* defaultLinearSpeed = nullptr;
MovementBase* defaultMovieRange = nullptr;

namespace {

MovementFinder movementFinder = nullptr;

double bezier(double p0, double p1, double p2, double p3, double u) {
  const double s = 1.0 - u;
  return s * s * s * p0 + 3.0 * u * s * s * p1 + 3.0 * u * u * s * p2 + u * u * u * p3;
}

struct Point {
  double x, y, z;
  Point operator-(const Point& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Point operator+(const Point& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Point operator*(double f) const { return {x * f, y * f, z * f}; }
};

double length(const Point& p) {
  // hypot scales, so large coordinates do not overflow.
  return std::hypot(p.x, p.y, p.z);
}

// Value i of the item and its X/Y/Z group partners.
struct Members {
  const EffectItemNumber& x;
  const EffectItemNumber& y;
  const EffectItemNumber& z;
  explicit Members(const EffectItemNumber& item) : x(item), y(item.getGroupItem(1)), z(item.getGroupItem(2)) {}
  Point at(std::int32_t i) const { return {x.getPointValue(i), y.getPointValue(i), z.getPointValue(i)}; }
};

// Linear between the values k and k + 1, eased at a flagged first start or
// last end.
double linearValue(const EffectItemNumber& item, std::int32_t k, std::int32_t sectionCount, double t) {
  double a = item.getPointValue(k);
  double b = item.getPointValue(k + 1);
  if (k < 0) b = a;
  const bool start = k == 0 && (item.flags & EffectItemNumber::kStartFlag) != 0;
  const bool end = k == sectionCount - 1 && (item.flags & EffectItemNumber::kEndFlag) != 0;
  if (!start && !end) return a + (b - a) * t;
  const double middle = (a + b) / 2.0;
  return bezier(a, start ? a : middle, end ? b : middle, b, t);
}

// Segment and local progress for progress p along segments of the given
// lengths.
struct Segment {
  std::int32_t index = 0;
  double progress = 0;
};

Segment findSegment(const std::vector<double>& lengths, double p) {
  if (lengths.size() < 2) return {0, p};
  double total = 0;
  for (const double l : lengths) total += l;
  double a = p * total;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (a <= lengths[i]) return {static_cast<std::int32_t>(i), lengths[i] != 0 ? a / lengths[i] : 0.0};
    a -= lengths[i];
  }
  const double last = lengths.back();
  return {static_cast<std::int32_t>(lengths.size()) - 1, last != 0 ? a / last + 1.0 : 1.0};
}

std::vector<double> pointPositions(const std::vector<double>& lengths, std::size_t valueCount) {
  std::vector<double> positions;
  double total = 0;
  for (const double l : lengths) total += l;
  if (valueCount < 3 || total <= 0) return positions;
  double sum = 0;
  for (std::size_t i = 0; i + 2 < valueCount; ++i) {
    sum += lengths[i];
    positions.push_back(sum / total);
  }
  return positions;
}

// Segment lengths of the linear constant-speed path.
std::vector<double> linearLengths(const EffectItemNumber& item) {
  const Members members(item);
  const auto n = static_cast<std::int32_t>(item.values.size());
  std::vector<double> lengths;
  for (std::int32_t i = 0; i + 1 < n; ++i) lengths.push_back(length(members.at(i + 1) - members.at(i)));
  if (!lengths.empty()) {
    if ((item.flags & EffectItemNumber::kStartFlag) != 0) lengths.front() *= 2.0;
    if ((item.flags & EffectItemNumber::kEndFlag) != 0) lengths.back() *= 2.0;
  }
  return lengths;
}

// The point list of the interpolated constant-speed path, extended by one
// extrapolated point at each end, and the distances between its points.
struct SpeedPath {
  std::vector<Point> q;
  std::vector<double> d;
  std::vector<double> lengths;  // lengths[i] = d[i + 1]
};

SpeedPath interpolationPath(const EffectItemNumber& item) {
  const Members members(item);
  const auto n = static_cast<std::int32_t>(item.values.size());
  SpeedPath path;
  path.q.resize(static_cast<std::size_t>(n) + 2);
  for (std::int32_t i = 0; i < n; ++i) path.q[i + 1] = members.at(i);
  path.q[0] = path.q[1];
  path.q[n + 1] = path.q[n];
  const Point before = path.q[n - 2];
  path.q[0] = path.q[1] * (5.0 / 3.0) - path.q[2] + path.q[3] * (1.0 / 3.0);
  path.q[n + 1] = path.q[n] * (5.0 / 3.0) - path.q[n - 1] + before * (1.0 / 3.0);
  for (std::size_t j = 0; j + 1 < path.q.size(); ++j) path.d.push_back(length(path.q[j + 1] - path.q[j]));
  for (std::int32_t i = 0; i + 1 < n; ++i) path.lengths.push_back(path.d[i + 1]);
  return path;
}

// Length in frames of section k of the object, at least 1.
std::int32_t sectionLength(const ObjectTiming& object, std::int32_t k) {
  const auto n = static_cast<std::int32_t>(object.boundaries.size());
  const std::int32_t point = k <= 0 ? object.start : object.start + object.boundaries[std::min(k, n) - 1];
  const std::int32_t next = k < n ? object.start + object.boundaries[std::max(k, 0)] : object.end;
  return std::max(1, next - point);
}

}  // namespace

void setMovementFinder(MovementFinder finder) { movementFinder = finder; }

MovementBase& findMovement(const std::wstring& name) {
  if (movementFinder == nullptr) {
    throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
  }
  return movementFinder(name);
}

MovementBase::MovementBase(const wchar_t* name, std::int32_t valueCount, std::int32_t startFlag, std::int32_t endFlag,
                           std::int32_t twoPoint, bool freeAnchor, bool inMenu, bool timeControl,
                           std::vector<double> defaultParams)
    : name(name),
      valueCount(valueCount),
      defaultParams(std::move(defaultParams)),
      startFlag(startFlag),
      endFlag(endFlag),
      twoPoint(twoPoint),
      freeAnchor(freeAnchor),
      inMenu(inMenu),
      timeControl(timeControl) {}

MovementBase::~MovementBase() = default;

double MovementBase::getValue(const EffectItemNumber&, const Render::SectionTime&,
                              const Render::RenderObject&) const {
  throw System::makeException("Effect::MovementBase::getValue", "not implement.");
}

std::int32_t MovementBase::getSectionIndex(const EffectItemNumber&, const Render::SectionTime&) const { return -1; }

std::vector<double> MovementBase::getPointPositions(const EffectItemNumber&, const ObjectTiming& object) const {
  std::vector<double> positions;
  const double span = std::max(1, object.end - object.start);
  for (const std::int32_t boundary : object.boundaries) positions.push_back(boundary / span);
  return positions;
}

bool MovementBase::isPointValueUsed(const EffectItemNumber&, std::int32_t) const { return true; }

bool MovementBase::hasTrack() const { return true; }

NoMove::NoMove() : MovementBase(L"移動無し", 1, -1, -1, 0, true, true, false) {}

double NoMove::getValue(const EffectItemNumber& item, const Render::SectionTime&, const Render::RenderObject&) const {
  return item.getPointValue(0);
}

MovieRange::MovieRange() : MovementBase(L"再生範囲", 2, -1, -1, 0, true, false, false) {}

double MovieRange::getValue(const EffectItemNumber& item, const Render::SectionTime&,
                            const Render::RenderObject&) const {
  return item.getPointValue(0);
}

LinearMove::LinearMove() : MovementBase(L"直線移動", -1, 0, 0, 0, true, true, false) {}

double LinearMove::getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                            const Render::RenderObject&) const {
  return linearValue(item, position.index, position.count, position.offset / position.length);
}

LinearSpeed::LinearSpeed() : MovementBase(L"直線移動(時間制御)", -1, 0, 0, -1, false, true, true) {}

double LinearSpeed::getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                             const Render::RenderObject&) const {
  const Segment segment = findSegment(linearLengths(item), item.applyTimeCurve(position.progress));
  return linearValue(item, segment.index, position.count, segment.progress);
}

std::int32_t LinearSpeed::getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& position) const {
  return findSegment(linearLengths(item), item.applyTimeCurve(position.progress)).index;
}

std::vector<double> LinearSpeed::getPointPositions(const EffectItemNumber& item, const ObjectTiming&) const {
  return pointPositions(linearLengths(item), item.values.size());
}

InterpolationMove::InterpolationMove() : MovementBase(L"補間移動", -1, 1, 1, -1, true, true, false) {}

double InterpolationMove::getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                                   const Render::RenderObject& context) const {
  const Members members(item);
  const std::int32_t k = position.index;
  const std::int32_t count = position.count;
  const Point read0 = members.at(k - 1);
  Point a0 = read0;
  const Point a1 = members.at(k);
  const Point a2 = members.at(k + 1);
  Point a3 = members.at(k + 2);
  if (k <= 0 && (item.flags & EffectItemNumber::kStartFlag) == 0) a0 = a1 * (5.0 / 3.0) - a2 + a3 * (1.0 / 3.0);
  if (k >= count - 1 && (item.flags & EffectItemNumber::kEndFlag) == 0) {
    a3 = a2 * (5.0 / 3.0) - a1 + read0 * (1.0 / 3.0);
  }
  const double u = length(a1 - a0);
  const double v = length(a2 - a1);
  const double w = length(a3 - a2);
  const double t1 = (u * (a2.x - a1.x) + v * (a1.x - a0.x)) / std::max(u + v, 1e-4);
  const double t2 = (v * (a3.x - a2.x) + w * (a2.x - a1.x)) / std::max(v + w, 1e-4);

  double h = position.length;
  double before = h;
  double after = h;
  if (context.object != nullptr) {
    h = sectionLength(*context.object, k);
    before = k > 0 ? sectionLength(*context.object, k - 1) : h;
    after = k < count - 1 ? sectionLength(*context.object, k + 1) : h;
  }
  const double warp = bezier(0.0, 0.75 * h / std::max(1.0, h + before), 1.0 - 0.75 * h / std::max(1.0, h + after),
                             1.0, position.offset / h);
  return bezier(a1.x, a1.x + t1 / 3.0, a2.x - t2 / 3.0, a2.x, warp);
}

InterpolationSpeed::InterpolationSpeed() : MovementBase(L"補間移動(時間制御)", -1, -1, -1, -1, false, true, true) {}

double InterpolationSpeed::getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                                    const Render::RenderObject&) const {
  if (item.values.size() < 2) return item.getPointValue(0);
  const SpeedPath path = interpolationPath(item);
  const Segment segment = findSegment(path.lengths, item.applyTimeCurve(position.progress));
  const std::size_t i = static_cast<std::size_t>(segment.index);
  const double f = path.q[i + 1].x, g = path.q[i].x, h = path.q[i + 2].x, l = path.q[i + 3].x;
  const double u = path.d[i], d = path.d[i + 1], m = path.d[i + 2];
  const double warp = bezier(0.0, 2.0 / 3.0 * d / std::max(u + d, 1e-4), 1.0 - 2.0 / 3.0 * d / std::max(d + m, 1e-4),
                             1.0, segment.progress);
  const double t1 = ((h - f) * u + d * (f - g)) / std::max(d + u, 1e-4);
  const double t2 = ((h - f) * m + d * (l - h)) / std::max(d + m, 1e-4);
  return bezier(f, f + t1 / 3.0, h - t2 / 3.0, h, warp);
}

std::int32_t InterpolationSpeed::getSectionIndex(const EffectItemNumber& item,
                                                 const Render::SectionTime& position) const {
  if (item.values.size() < 2) return 0;
  return findSegment(interpolationPath(item).lengths, item.applyTimeCurve(position.progress)).index;
}

std::vector<double> InterpolationSpeed::getPointPositions(const EffectItemNumber& item, const ObjectTiming&) const {
  if (item.values.size() < 2) return {};
  return pointPositions(interpolationPath(item).lengths, item.values.size());
}

RandomMove::RandomMove() : MovementBase(L"ランダム移動", -1, -1, -1, 2, true, true, false, {15.0}) {}

double RandomMove::unitRandom(std::int32_t seed, std::int32_t x) {
  const auto a = static_cast<std::uint64_t>(static_cast<std::int64_t>(seed));
  const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
  std::uint64_t s = v * 97553u + a * 135829u;
  s = ((s << 17) ^ s ^ 0x137bd137bd137bd1ull) + a;
  s = ((s >> 19) ^ s ^ 0x37bd137bd137bd13ull) + v;
  s = ((s << 41) ^ s ^ 0x7bd137bd137bd137ull) + a;
  s = ((s >> 47) ^ s ^ 0xbd137bd137bd137bull) + v;
  s = s * 97555u - (s / 135829u) * 135829u;
  s = (s << 17) ^ s ^ 0x137bd137bd137bd1ull;
  s = (s >> 19) ^ s ^ 0x37bd137bd137bd13ull;
  s = (s << 41) ^ s ^ 0x7bd137bd137bd137ull;
  s = (s >> 47) ^ s ^ 0xbd137bd137bd137bull;
  const std::uint64_t r = s % 4294967297ull;
  const float unit = static_cast<float>(r) * (1.0f / 4294967296.0f);
  return static_cast<double>(unit);
}

double RandomMove::getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                            const Render::RenderObject& context) const {
  const auto interval = static_cast<std::int32_t>(item.getMovementParam(0));
  const double tau = position.offset / std::max(1, interval);
  const double whole = std::trunc(tau);
  const auto j = static_cast<std::int32_t>(whole);
  const double f = tau - whole;
  const auto start = static_cast<std::uint32_t>(context.object != nullptr ? context.object->start : 0);
  const std::uint32_t mix = (((static_cast<std::uint32_t>(context.index) << 8) ^ start) << 8) ^
                            static_cast<std::uint32_t>(context.layer);
  const auto seed = static_cast<std::int32_t>(item.getRandomSeed() ^ mix);
  const double lo = item.getPointValue(0);
  const double width = item.getPointValue(1) - lo;
  auto r = [&](std::int32_t x) { return unitRandom(seed, x) * width + lo; };
  const double r0 = r(j - 1), r1 = r(j), r2 = r(j + 1), r3 = r(j + 2);
  return bezier(r1, System::smoothMiddle(r0, r1, r2), System::smoothMiddle(r3, r2, r1), r2, f);
}

bool RandomMove::hasTrack() const { return false; }

TeleportationMove::TeleportationMove() : MovementBase(L"瞬間移動", -1, -1, -1, -1, true, true, false) {}

double TeleportationMove::getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                                   const Render::RenderObject&) const {
  return item.getPointValue(position.index);
}

bool TeleportationMove::isPointValueUsed(const EffectItemNumber& item, std::int32_t point) const {
  return point < static_cast<std::int32_t>(item.values.size()) - 1;
}

// Script movements.

ScriptMovement::ScriptMovement(std::wstring scriptName) : MovementBase(nullptr, -1, -1, -1, 0, true, true, false) {
  setScriptName(std::move(scriptName));
}

void ScriptMovement::setScriptName(std::wstring scriptName) {
  script.name = std::move(scriptName);
  name = script.name.c_str();
}

double ScriptMovement::getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                                const Render::RenderObject& context) const {
  try {
    if (script.plugin == nullptr) throw System::Exception("script plugin not set.");
    const auto instance = script.plugin->createMovementInstance(*this, item, position, context);
    return instance->executeMovement(script.getSource());
  } catch (const std::exception& e) {
    warnScriptException("Effect::ScriptMovement::getValue", &context, e.what());
    return 0.0;
  }
}

namespace {

// The text after the first ":" of a header line, empty without one.
std::string afterColon(const std::string& line) {
  const auto colon = line.find(':');
  return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// After ":" and the blanks that follow it.
std::string headerValue(const std::string& line) {
  std::string value = afterColon(line);
  value.erase(0, value.find_first_not_of(' ') == std::string::npos ? value.size() : value.find_first_not_of(' '));
  return value;
}

// The piece of a header value from pos up to "," or a control character;
// pos moves behind the separator.
std::string headerPiece(const std::string& value, std::size_t& pos) {
  std::size_t end = pos;
  while (end < value.size() && value[end] != ',' && static_cast<unsigned char>(value[end]) >= 0x20) ++end;
  std::string piece = value.substr(pos, end - pos);
  pos = end < value.size() && value[end] == ',' ? end + 1 : value.size();
  const auto last = piece.find_last_not_of(' ');
  piece.erase(last == std::string::npos ? 0 : last + 1);
  return piece;
}

}  // namespace

void ScriptMovement::makeScriptParams(std::wstring* labelTarget, const char* defaultLanguage) {
  auto* scripts = neighbours().scripts;
  const std::string& text = script.source;
  const auto warn = [&](const std::exception& e) {
    System::Log::warnW("Effect::ScriptMovement::makeScriptParams", L"script params load faild [%s]\n%s",
                       script.name.c_str(), System::toWide(e.what()).c_str());
  };
  try {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t eol = text.find_first_of("\r\n", pos);
      if (eol == std::string::npos) eol = text.size();
      const std::string line = text.substr(pos, eol - pos);
      std::size_t next = eol;
      if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
      if (line.starts_with("--twopoint")) {
        twoPoint = 2;
      } else if (line.starts_with("--speed")) {
        const std::string value = headerValue(line);
        std::size_t at = 0;
        const std::string first = headerPiece(value, at);
        const std::string second = headerPiece(value, at);
        startFlag = (first.empty() ? 0 : std::stoi(first)) > 0 ? 1 : 0;
        endFlag = (second.empty() ? 0 : std::stoi(second)) > 0 ? 1 : 0;
      } else if (line.starts_with("--param")) {
        const std::string value = headerValue(line);
        std::size_t at = 0;
        const std::string number = headerPiece(value, at);
        defaultParams.push_back(number.empty() ? 0.0 : std::stod(number));
      } else if (line.starts_with("--timecontrol")) {
        timeControl = true;
        freeAnchor = false;
      } else if (line.starts_with("--script")) {
        if (scripts == nullptr) throw System::Exception("not found script plugin.");
        script.plugin = scripts->findScriptPlugin(afterColon(line).c_str());
      } else if (line.starts_with("--label")) {
        if (labelTarget != nullptr) *labelTarget = System::toWide(afterColon(line));
      } else if (line.starts_with("--information")) {
        script.information = System::toWide(afterColon(line));
      } else if (line.starts_with("--[[")) {
        const std::size_t close = text.find("]]", pos + 4);
        next = close == std::string::npos ? text.size() : close + 2;
      }
      pos = next;
    }
  } catch (const std::exception& e) {
    warn(e);
  }
  if (script.plugin != nullptr || scripts == nullptr) return;
  try {
    script.plugin = scripts->findScriptPlugin(defaultLanguage);
  } catch (const std::exception& e) {
    warn(e);
  }
}

}  // namespace Effect
