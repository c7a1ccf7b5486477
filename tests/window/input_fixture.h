#pragma once
// The main window with its input services, driven by display events made
// up on the offscreen display, a clock the test moves by hand, and probe
// targets that record what reaches them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/synthetic_input.h"
#include "window/window_mouse.h"
#include "window_fixture.h"

namespace WindowTest {

// A target at a rectangle that writes every event into a shared log, as
// "name:event args".
class Probe : public Window::WindowMouse {
 public:
  Probe(std::vector<std::string>& log, std::string name, Window::Rect rect, std::int32_t depth);

  void procMouseMove(std::int32_t x, std::int32_t y) override { note("move", {x, y}); }
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override { note("drag", {dx, dy}); }
  void procDragCancel() override { note("dragcancel"); }
  void procKeyRelease() override { note("keyrelease"); }
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procLButtonUp(std::int32_t x, std::int32_t y) override { note("lup", {x, y}); }
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procRButtonUp(std::int32_t x, std::int32_t y) override { note("rup", {x, y}); }
  void procMouseEnter() override { note("enter"); }
  void procMouseLeave() override { note("leave"); }
  void procCaptureLost() override { note("lost"); }
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override { note("wheel", {x, y, delta}); }
  bool procKeyDown(std::uint32_t key) override {
    note("key", {static_cast<std::int32_t>(key)});
    return takesKeys;
  }
  bool procChar(char16_t unit) override {
    note("char", {unit});
    return true;
  }
  void procKillFocus(WindowMouse*) override { note("killfocus"); }
  void procContextMenu(std::int32_t x, std::int32_t y) override { note("context", {x, y}); }
  bool procFocusIme(Window::ImeState&) override {
    note("ime");
    return acceptsIme;
  }
  void procString(const std::u16string& text) override;
  bool procDragOver(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  bool procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  void procDragLeave() override { note("dragleave"); }
  void procPickColor(const std::uint8_t* rgb) override { note(rgb != nullptr ? "pick" : "nopick"); }
  void procMouseHover() override { note("hover"); }

  Window::Rect rect;
  // What the press handlers do.
  enum class Press { Nothing, Drag, HiddenDrag, Mark } onPress = Press::Nothing;
  bool takesKeys = true;
  bool acceptsIme = true;
  bool takesDrops = false;
  std::vector<std::wstring> droppedFiles;

 private:
  void note(const std::string& event, std::initializer_list<std::int32_t> values = {});
  void press(std::int32_t x, std::int32_t y);

  std::vector<std::string>& log_;
  std::string name_;
};

class InputFixture : public WindowFixture {
 protected:
  InputFixture();
  ~InputFixture() override;

  Platform::Ui::HWND window() { return service().getWindow(); }
  Window::WindowMouseService& mouse() { return *Window::WindowMouseService::Get(); }
  // The entries logged since the last call.
  std::vector<std::string> take();
  void advance(std::uint64_t ms) { now_ += ms; }

  std::vector<std::string> log_;
  static inline std::uint64_t now_ = 1000000;
  std::uint64_t (*savedClock_)() = nullptr;
};

}  // namespace WindowTest
