#pragma once
// The legacy object file ("mto", ANSI text): one timeline imported as a
// new scene, with legacy effect names and movement values turned into
// current ones through the "OldScript" tables of "effect.conf".
#include <string>

#include "system/ini_file.h"

namespace Edit {

class Scene;

namespace ProjectConvert {

// Reads the file into an empty scene. A missing section "montax" or scene
// key throws; faulty objects are dropped and reported once.
void loadSceneFromMto(Scene& scene, const std::wstring& path);
// The current effect name of a legacy effect section.
std::wstring getEffectName(const System::IniFile::SectionRef& section);
// A legacy track value ("start,end,mode[@script][,parameter]") in the
// number item's text form; fewer than three pieces come back unchanged.
std::string convertTrackValue(const std::string& legacy);

}  // namespace ProjectConvert
}  // namespace Edit
