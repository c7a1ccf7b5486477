#pragma once
// The timeline window on the offscreen main window, over the edit model with
// the edit tests' stand-in effects and the dialogs' command interface, at
// ten pixels per frame; mouse and key events are made up on the display.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/edit_component.h"
#include "component/layer_header.h"
#include "component/layer_object.h"
#include "component/time_gauge.h"
#include "fixture.h"
#include "input_fixture.h"
#include "support/edit_services.h"
#include "system/installer.h"

namespace TimelineTest {

class TimelineFixture : public WindowTest::InputFixture {
 protected:
  TimelineFixture();
  ~TimelineFixture() override;

  Component::EditComponent& timeline() { return *timeline_; }
  Component::EditLayerObjectControl& area() { return *timeline_->objectArea; }
  Edit::EditService& edit() { return *Edit::EditService::Get(); }
  Undo::UndoService& undo() { return *Undo::UndoService::Get(); }
  Edit::Scene& scene() { return *edit().getCurrentScene(); }

  // An object of the named effect placed in its own section, and the view
  // brought up to date.
  std::shared_ptr<Edit::Object> place(const wchar_t* effect, std::int32_t layer, std::int32_t start,
                                      std::int32_t end);
  void setZoom(std::int32_t value);

  // Client pixels of a frame's left edge (plus dx) in a layer's row, dy
  // below the row's top (the middle of the object body by default).
  std::int32_t xOf(std::int32_t frame, std::int32_t dx = 0);
  std::int32_t yOf(std::int32_t layer, std::int32_t dy = -1);

  void moveTo(std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0, bool held = false);
  void press(std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0);
  void release(std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0);
  // Press, move in steps to the end point, release.
  void dragTo(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t modifiers = 0,
              int steps = 4);
  void click(std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0);
  void holdKey(std::uint32_t key);
  void releaseKey(std::uint32_t key);

  // The number of undo steps so far.
  std::size_t undoSteps() const;

 private:
  std::optional<TestSupport::EditServices> services_;
  System::Installer installed_;
  std::unique_ptr<Component::EditComponent> timeline_;
};

// A style colour's entry as the surface holds it (0xAARRGGBB, premultiplied).
std::uint32_t colorEntry(const char* key, std::size_t entry = 0);
// The pixel is a translucent style colour over an opaque one, each channel
// within 2.
void expectOver(std::uint32_t pixel, const char* top, const char* below);
void expectOver(std::uint32_t pixel, const char* top, std::uint32_t below);
void expectOver(std::uint32_t pixel, std::uint32_t top, std::uint32_t below);
// A premultiplied colour drawn over a pixel with a coverage.
std::uint32_t blend(std::uint32_t top, std::uint32_t below, double coverage);

}  // namespace TimelineTest
