#pragma once
// Which effects fit which objects, by the effect's media byte m and the
// object's class t (the object type of its first effect): 1 video, 2 audio,
// 3 video and audio, 4 camera light, 5 scene change and object time
// control. One rule serves adding, pasting and keeping effects and the
// menus that offer them, so a menu never hides what a paste would put in.
//
// An effect of media 0 (one whose media is not known, such as an alias
// whose file names no registered effect) fits every object.
#include <cstdint>

namespace Effect {

// Whether an effect of media m may be added (or pasted) to an object of
// class t.
constexpr bool fitsAdd(std::uint8_t m, std::uint8_t t) {
  return m == t || m == 0 || ((t == 1 || t == 2) && m == 3) || (t == 3 && m != 4);
}

// Whether an effect of media m may stay in a chain of class t (t = 0: any
// class), and whether a menu asked for class t lists it.
constexpr bool fitsKeep(std::uint8_t m, std::uint8_t t) {
  return m == t || m == 0 || t == 0 || ((m == 1 || m == 2) && t == 3) || (m == 3 && t != 4);
}

}  // namespace Effect
