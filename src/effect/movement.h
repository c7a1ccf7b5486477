#pragma once
// Movements turn the point values of a number item into a value at a
// position in time. The registry holds one instance per movement; items
// point to it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/render_context.h"

namespace Effect {

class EffectItemNumber;
class MovementScriptPlugin;

class MovementBase {
 public:
  MovementBase(const wchar_t* name, std::int32_t valueCount, std::int32_t startFlag, std::int32_t endFlag,
               std::int32_t twoPoint, bool freeAnchor, bool inMenu, bool timeControl,
               std::vector<double> defaultParams = {});
  virtual ~MovementBase();
  MovementBase(const MovementBase&) = delete;
  MovementBase& operator=(const MovementBase&) = delete;

  virtual double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                          const Render::RenderObject& context) const;
  // Index of the value pair in use, -1 when it is the section's own.
  virtual std::int32_t getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& position) const;
  // Positions (0..1 over the object) of the inner points.
  virtual std::vector<double> getPointPositions(const EffectItemNumber& item, const ObjectTiming& object) const;
  virtual bool isPointValueUsed(const EffectItemNumber& item, std::int32_t point) const;
  virtual bool hasTrack() const;

  const wchar_t* name;
  std::int32_t valueCount;  // -1: one value per section point
  std::vector<double> defaultCurve;
  std::vector<double> defaultParams;
  std::int32_t startFlag;  // -1 not offered, 0 offered off, 1 offered on
  std::int32_t endFlag;
  std::int32_t twoPoint;  // -1 not offered, 0 off, 1 on, 2 always on
  bool freeAnchor;
  bool inMenu;
  bool timeControl;
};

// The registered movements every number item starts from or is given.
extern MovementBase* defaultNoMove;
extern MovementBase* defaultLinearSpeed;
extern MovementBase* defaultMovieRange;

// How number items find a movement by name; the registry installs its
// lookup. Without one every name is unknown.
using MovementFinder = MovementBase& (*)(const std::wstring& name);
void setMovementFinder(MovementFinder finder);
// Throws "not found movement." for an unknown name.
MovementBase& findMovement(const std::wstring& name);

class NoMove : public MovementBase {
 public:
  NoMove();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
};

class MovieRange : public MovementBase {
 public:
  MovieRange();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
};

class LinearMove : public MovementBase {
 public:
  LinearMove();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
};

class LinearSpeed : public MovementBase {
 public:
  LinearSpeed();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
  std::int32_t getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& position) const override;
  std::vector<double> getPointPositions(const EffectItemNumber& item, const ObjectTiming& object) const override;
};

class InterpolationMove : public MovementBase {
 public:
  InterpolationMove();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
};

class InterpolationSpeed : public MovementBase {
 public:
  InterpolationSpeed();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
  std::int32_t getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& position) const override;
  std::vector<double> getPointPositions(const EffectItemNumber& item, const ObjectTiming& object) const override;
};

class RandomMove : public MovementBase {
 public:
  RandomMove();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
  bool hasTrack() const override;
  // The unit random value (0..1) of step x under seed a.
  static double unitRandom(std::int32_t seed, std::int32_t x);
};

class TeleportationMove : public MovementBase {
 public:
  TeleportationMove();
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
  bool isPointValueUsed(const EffectItemNumber& item, std::int32_t point) const override;
};

// A script as its effect or movement keeps it. A reload replaces the text
// while render threads run the script: once the script is registered, runs
// read the text through getSource and a reload writes it through
// replaceSource; each replacement counts a new version.
struct ScriptSource {
  std::string getSource(std::uint64_t* version = nullptr) const {
    std::lock_guard<std::mutex> hold(mutex);
    if (version != nullptr) *version = sourceVersion;
    return source;
  }
  void replaceSource(std::string text) {
    std::lock_guard<std::mutex> hold(mutex);
    source = std::move(text);
    ++sourceVersion;
  }
  // The name as the interface shows it (a built-in object's script is
  // named by its effect), for the log and the boxes.
  std::wstring shownName() const;

  std::wstring name;
  std::wstring information;
  std::wstring folder;
  std::string source;  // UTF-8
  std::shared_ptr<MovementScriptPlugin> plugin;
  // Guards source and sourceVersion, and what is built from the source.
  mutable std::mutex mutex;
  std::uint64_t sourceVersion = 0;
};

class ScriptMovement : public MovementBase {
 public:
  explicit ScriptMovement(std::wstring name);
  double getValue(const EffectItemNumber& item, const Render::SectionTime& position,
                  const Render::RenderObject& context) const override;
  // Reads the header lines of the source; labelTarget receives "--label".
  void makeScriptParams(std::wstring* labelTarget, const char* defaultLanguage);
  // Makes the name refer to the stored script name.
  void setScriptName(std::wstring scriptName);

  ScriptSource script;
};

}  // namespace Effect
