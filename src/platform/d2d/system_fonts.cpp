#include "platform/d2d/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>


namespace Platform::Glyph {

namespace {

std::mutex g_mutex;

// A configuration of our own, released at exit, rather than fontconfig's
// process-wide one that is never freed.
FcConfig* config() {
  struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config != nullptr) FcConfigDestroy(config);
    }
  };
  static Holder holder;
  return holder.config;
}

bool hasFamily(FcPattern* pattern, const std::string& family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
  }
  return false;
}

bool readLocation(FcPattern* pattern, FontLocation* location) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return false;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  location->path = reinterpret_cast<const char*>(file);
  location->index = static_cast<std::uint32_t>(index & 0xFFFF);
  location->weight = std::clamp(FcWeightToOpenType(weight), 1, 999);
  location->italic = slant != FC_SLANT_ROMAN;
  return true;
}

// The match for a pattern; nullptr when fontconfig has none.
FcPattern* match(FcPattern* pattern) {
  FcConfigSubstitute(config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  return FcFontMatch(config(), pattern, &result);
}

}  // namespace

bool findSystemFont(const std::string& name, std::int32_t weight, bool italic, FontLocation* location) {
  if (location == nullptr || name.empty()) return false;
  std::lock_guard lock(g_mutex);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 999)));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPattern* found = match(pattern);
  FcPatternDestroy(pattern);
  // fontconfig always offers some font; only one of the asked family counts.
  const bool ok = found != nullptr && hasFamily(found, name) && readLocation(found, location);
  if (found != nullptr) FcPatternDestroy(found);
  return ok;
}

bool firstSystemFont(FontLocation* location) {
  if (location == nullptr) return false;
  std::lock_guard lock(g_mutex);
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(config(), pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  bool ok = false;
  if (set != nullptr) {
    // The first family in name order, its most regular face.
    FcPattern* best = nullptr;
    std::string bestFamily;
    int bestDistance = 0;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
      const int distance = std::abs(weight - FC_WEIGHT_REGULAR) + (slant == FC_SLANT_ROMAN ? 0 : 1000);
      const std::string name = reinterpret_cast<const char*>(family);
      if (best == nullptr || name < bestFamily || (name == bestFamily && distance < bestDistance)) {
        best = set->fonts[i];
        bestFamily = name;
        bestDistance = distance;
      }
    }
    ok = best != nullptr && readLocation(best, location);
    FcFontSetDestroy(set);
  }
  return ok;
}

}  // namespace Platform::Glyph
