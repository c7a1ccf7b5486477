#pragma once
// Code that came with a project (a text's blocks, script values other than
// the declared ones) runs with every library only when its user trusts it.
// Trust follows the code itself: the project keeps the digests of the
// pieces its user trusted or wrote, so code that enters by any path (open,
// import, drop, paste, undo) and was not trusted runs restricted. The
// project reads them under the edit lock (renders) and changes them inside
// update sections.
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "system/digest.h"

namespace Effect {
class EffectBase;
}

namespace Edit {

class Object;
class Scene;

class TrustedCode {
 public:
  bool contains(std::string_view code) const;
  // Whether every piece of code the effect holds is trusted; true for an
  // effect without any.
  bool covers(const Effect::EffectBase& effect) const;
  void add(std::string_view code);
  // Trusts every piece the effect holds now.
  void addAll(const Effect::EffectBase& effect);
  void clear() { digests_.clear(); }

 private:
  std::unordered_set<System::Digest, System::DigestHash> digests_;
};

// A change its user makes by hand: code the effect held as trusted (or no
// code) stays trusted as it changes, while code that was not trusted stays
// restricted whatever is typed into it. Made before the change and kept
// after it, inside the same update section.
class HandEdit {
 public:
  HandEdit(TrustedCode& trusted, const Effect::EffectBase& effect)
      : trusted_(trusted), effect_(effect), own_(trusted.covers(effect)) {}
  void keep() const {
    if (own_) trusted_.addAll(effect_);
  }

 private:
  TrustedCode& trusted_;
  const Effect::EffectBase& effect_;
  bool own_;
};

// Effects whose code entered the project together, each with the scene and
// object that hold it.
struct EnteredEffect {
  const Scene* scene;
  std::shared_ptr<Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
};
using EnteredCode = std::vector<EnteredEffect>;
// Every effect of the objects of the scene, or of all its objects.
void addEntered(EnteredCode& entered, const Scene& scene, const std::vector<std::shared_ptr<Object>>& objects);
void addEntered(EnteredCode& entered, const Scene& scene);

// One digest for pieces of code however they are ordered: what the trust
// list keeps of a file's code.
System::Digest digestOfPieces(const std::vector<std::string_view>& pieces);

}  // namespace Edit
