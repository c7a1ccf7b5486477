#pragma once
// Virtual-key codes of the display's keys (internal to the UI layer).
#include <cstdint>

namespace Platform::Ui {

// The virtual-key code of a Qt key (with the keypad flag for the number
// block); 0 for keys that have none. Shifted symbols give their key's code
// on a US layout, since a virtual key names the key, not the character.
std::uint32_t virtualKeyFromQt(int key, bool keypad);
// A Qt key of a virtual-key code (the first of the table), with the keypad
// flag for the number block; 0 for codes without one.
int qtKeyFromVirtualKey(std::uint32_t virtualKey, bool* keypad);

}  // namespace Platform::Ui
