// An object's anchor dragged on the preview while a frame holds the data.
// The object is a custom object whose script, once its X is not 0, leaves
// a file to say it has begun and then runs until the test lets it go (or
// it is asked to give way), so the frame that a drag's first step brings
// is provably still being drawn while the hand goes on, however slowly the
// machine runs the test. It draws black on
// black: on the canvas only the anchors show. The outline on the
// canvas and the X row of the settings window follow every move of the hand
// meanwhile, the release returns to the loop without waiting for that
// frame, and a command that comes next finds the last value written: one
// undo step. Both render paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "component/effect_setting.h"
#include "component/number_row.h"
#include "media/direct3d_service.h"
#include "platform/ui/synthetic_input.h"
#include "platform/ui/window.h"
#include "script_preview_fixture.h"
#include "support/test_support.h"
#include "undo/undo_service.h"
#include "window/menu.h"

namespace ComponentTest {
namespace {

namespace S = Platform::Ui::Synthetic;
using namespace std::chrono_literals;

std::string heldScript(const std::filesystem::path& begun, const std::filesystem::path& go) {
  return "--script:lua\n"
         "if math.floor(obj.x + 0.5) ~= 0 then\n"
         "  io.open([[" + begun.string() + "]], 'w'):close()\n"
         "  local go\n"
         "  repeat go = io.open([[" + go.string() + "]]) until go\n"
         "  go:close()\n"
         "end\n"
         "obj.load('plane', 8, 8, 0)\n";
}

// Where the script says it has begun, and where the test lets it go: a
// folder made before the fixture's.
struct BegunMark {
  TestSupport::TempDir folder;
  std::filesystem::path file() const { return folder.path() / "begun"; }
  std::filesystem::path go() const { return folder.path() / "go"; }
};

class AnchorAheadTest : public BegunMark, public ScriptPreviewFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  AnchorAheadTest() : ScriptPreviewFixture(GetParam(), "held", heldScript(file(), go())) {}
  // A frame still held lets the fixture's end go on.
  ~AnchorAheadTest() override { TestSupport::writeFile(go(), ""); }

  Effect::EffectItemNumber& xItem() { return positionItem(0); }
  std::int32_t applied() { return rounded(xItem()); }
  Control::SliderInputControl& xSlider() {
    for (const auto& panel : setting_->panels)
      if (auto* row = dynamic_cast<Component::EffectItemNumberControl*>(panel->findItemControl(&xItem())))
        return row->startSlider;
    throw std::logic_error("no X row");
  }
  // The pixels of a client rectangle.
  std::vector<std::uint32_t> pixels(const Window::Rect& r) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = r.y; y < r.y + r.height; ++y)
      for (std::int32_t x = r.x; x < r.x + r.width; ++x) out.push_back(pixel(x, y));
    return out;
  }
  // The middle of the leftmost stroke that crosses a client row of the
  // frame, whatever its colour and width; -1 for none.
  double outlineLeft(std::int32_t y) {
    const Window::Rect& area = preview().canvas.frameArea.fullRect;
    const Component::PreviewControl::FrameRect& frame = preview().canvas.frameArea.frame;
    const std::int32_t left = area.x + static_cast<std::int32_t>(frame.left) + 1;
    const std::int32_t right = area.x + static_cast<std::int32_t>(frame.right) - 1;
    const std::uint32_t background = pixel(left, y);
    std::int32_t first = left;
    while (first < right && pixel(first, y) == background) ++first;
    if (first == right) return -1;
    std::int32_t last = first;
    while (last + 1 < right && pixel(last + 1, y) != background) ++last;
    return (first + last) / 2.0;
  }
};

TEST_P(AnchorAheadTest, TheOutlineAndRowFollowTheHandWhileAFrameHoldsTheDataAndTheReleaseDoesNotWaitForIt) {
  ASSERT_EQ(Media::Direct3DService::Get()->device->adapterInfo().hostRendering, std::string(GetParam()) == "cpu");
  ASSERT_TRUE(showFrame(0));
  render().videoWorker.getRequestThread().flush();
  pumpUntil([] { return false; }, 100ms);
  const std::size_t undoBefore = undoCount();
  Undo::UndoService::Get()->modified = false;
  const Platform::Ui::POINT at = anchorCentre();
  const Platform::Ui::HWND window = service().getWindow();
  S::mouseMove(window, at.x, at.y);
  S::mousePress(window, Platform::Ui::WM_LBUTTONDOWN, at.x, at.y);

  // The first step finds the data free; the frame it brings holds it.
  std::int32_t dragged = 2 * kPixelsPerX;
  S::mouseMove(window, at.x + dragged, at.y, S::None, true);
  ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(file()); })) << "the held frame began";
  const std::int32_t written = applied();
  ASSERT_EQ(written, dragged / kPixelsPerX);
  const int shownBefore = shownFrames_;
  // A row through the outline's sides, between the cross and the corner
  // handles.
  const std::int32_t y = at.y - 11;
  const double left = outlineLeft(y);
  ASSERT_GE(left, 0) << "the outline crosses the row";
  std::vector<std::uint32_t> row = pixels(xSlider().fullRect);

  for (int k = 0; k < 4; ++k) {
    dragged += 3 * kPixelsPerX;
    S::mouseMove(window, at.x + dragged, at.y, S::None, true);
    pumpUntil([] { return false; }, 20ms);
    SCOPED_TRACE(testing::Message() << "the hand " << dragged << " pixels from the press");
    ASSERT_EQ(applied(), written) << "the step waits for the frame";
    ASSERT_EQ(shownFrames_, shownBefore) << "no frame came";
    EXPECT_EQ(outlineLeft(y), left + dragged - 2 * kPixelsPerX);
    EXPECT_EQ(xSlider().value, dragged / kPixelsPerX * xSlider().scale);
    const std::vector<std::uint32_t> now = pixels(xSlider().fullRect);
    EXPECT_NE(now, row) << "the X row shows the hand's value";
    row = now;
  }

  S::mouseRelease(window, Platform::Ui::WM_LBUTTONDOWN, at.x + dragged, at.y);
  EXPECT_EQ(applied(), written) << "the release waited for the frame";
  EXPECT_EQ(shownFrames_, shownBefore);
  // A command that comes next acts on the value the hand left: the frame
  // gives way to it, then the drag's one undo step.
  std::int32_t seen = 0;
  std::size_t undoSeen = 0;
  const Window::MenuItem command = service().topMenu(4).insertItem(L"command", [&] {
    seen = applied();
    undoSeen = undoCount();
  });
  Platform::Ui::sendMessage(window, Platform::Ui::WM_COMMAND, static_cast<Platform::Ui::WPARAM>(command.id), 0);
  EXPECT_EQ(seen, dragged / kPixelsPerX);
  EXPECT_EQ(undoSeen, undoBefore + 1) << "the drag is one undo step";
  EXPECT_TRUE(Undo::UndoService::Get()->modified);
  // The canvas keeps the outline where the hand left it until a frame of
  // that value comes; drawn thinner now that the object is no longer
  // selected.
  ASSERT_EQ(shownFrames_, shownBefore);
  EXPECT_NEAR(outlineLeft(y), left + dragged - 2 * kPixelsPerX, 1);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(applied(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, AnchorAheadTest, ::testing::Values("cpu", "gpu"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace ComponentTest
