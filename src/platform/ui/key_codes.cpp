#include "platform/ui/key_codes.h"

#include <QtCore/qnamespace.h>

namespace Platform::Ui {
namespace {

struct KeyPair {
  int qt;
  std::uint32_t vk;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},    {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Shift, 0x10},      {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},       {Qt::Key_Pause, 0x13},    {Qt::Key_CapsLock, 0x14},   {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22},   {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},    {Qt::Key_Insert, 0x2D},     {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},      {Qt::Key_Meta, 0x5B},     {Qt::Key_Menu, 0x5D},       {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    // Symbol keys of a US layout, shifted forms included.
    {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA},    {Qt::Key_Equal, 0xBB},      {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Less, 0xBC},     {Qt::Key_Minus, 0xBD},      {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},    {Qt::Key_Greater, 0xBE},  {Qt::Key_Slash, 0xBF},      {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC},      {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE}, {Qt::Key_QuoteDbl, 0xDE}, {Qt::Key_Exclam, 0x31},    {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33}, {Qt::Key_Dollar, 0x34},  {Qt::Key_Percent, 0x35},    {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37}, {Qt::Key_Asterisk, 0x38}, {Qt::Key_ParenLeft, 0x39},  {Qt::Key_ParenRight, 0x30},
};

constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B}, {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E},
    {Qt::Key_Slash, 0x6F},    {Qt::Key_Enter, 0x0D},
};

}  // namespace

std::uint32_t virtualKeyFromQt(int key, bool keypad) {
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60u + static_cast<std::uint32_t>(key - Qt::Key_0);
    for (const KeyPair& pair : kKeypad)
      if (pair.qt == key) return pair.vk;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70u + static_cast<std::uint32_t>(key - Qt::Key_F1);
  for (const KeyPair& pair : kKeys)
    if (pair.qt == key) return pair.vk;
  return 0;
}

int qtKeyFromVirtualKey(std::uint32_t virtualKey, bool* keypad) {
  *keypad = false;
  if (virtualKey >= 0x41 && virtualKey <= 0x5A) return static_cast<int>(virtualKey);
  if (virtualKey >= 0x30 && virtualKey <= 0x39) return static_cast<int>(virtualKey);
  if (virtualKey >= 0x70 && virtualKey <= 0x87) return Qt::Key_F1 + static_cast<int>(virtualKey - 0x70);
  if (virtualKey >= 0x60 && virtualKey <= 0x69) {
    *keypad = true;
    return Qt::Key_0 + static_cast<int>(virtualKey - 0x60);
  }
  for (const KeyPair& pair : kKeypad) {
    if (pair.vk == virtualKey && virtualKey != 0x0D) {
      *keypad = true;
      return pair.qt;
    }
  }
  for (const KeyPair& pair : kKeys)
    if (pair.vk == virtualKey) return pair.qt;
  return 0;
}

}  // namespace Platform::Ui
