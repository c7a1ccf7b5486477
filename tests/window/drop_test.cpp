// Files dragged onto the main window reach the control under the point,
// with the point, and the drag always ends with a leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

namespace S = Platform::Ui::Synthetic;
using Strings = std::vector<std::string>;
using WindowTest::Probe;

class DropTest : public WindowTest::InputFixture {};

TEST_F(DropTest, ADropDeliversItsFilesAndPositionToTheControlThatTakesIt) {
  Probe taker(log_, "taker", {100, 100, 300, 300}, 201);
  Probe refuser(log_, "refuser", {500, 100, 100, 100}, 201);
  Probe deaf(log_, "deaf", {700, 100, 100, 100}, 201);
  taker.acceptsDrop = refuser.acceptsDrop = true;
  taker.takesDrops = true;
  const std::vector<std::wstring> files{L"/media/clip one.avi", L"/media/音.wav"};

  EXPECT_TRUE(S::dragEnter(window(), files, 150, 160));
  EXPECT_FALSE(S::dragMove(window(), 550, 150)) << "the refuser shows no drop";
  EXPECT_FALSE(S::dragMove(window(), 750, 150)) << "nor does a control that takes no drops";
  EXPECT_TRUE(S::dragMove(window(), 200, 220));
  EXPECT_TRUE(S::drop(window(), 210, 230));
  EXPECT_EQ(take(), (Strings{"taker:dragover 50 60", "taker:dragleave", "refuser:dragover 50 50", "refuser:dragleave",
                             "taker:dragover 100 120", "taker:drop 110 130", "taker:dragleave"}));
  EXPECT_EQ(taker.droppedFiles, files);
  EXPECT_EQ(mouse().dropHover, nullptr);
}

TEST_F(DropTest, NothingButFilesIsDropped) {
  Probe taker(log_, "taker", {100, 100, 300, 300}, 201);
  taker.acceptsDrop = taker.takesDrops = true;
  EXPECT_FALSE(S::dragTextEnter(window(), L"some text", 150, 150));
  EXPECT_TRUE(take().empty());
}

TEST_F(DropTest, ALeaveEndsTheHover) {
  Probe taker(log_, "taker", {100, 100, 300, 300}, 201);
  taker.acceptsDrop = taker.takesDrops = true;
  S::dragEnter(window(), {L"/a.png"}, 150, 150);
  S::dragLeave(window());
  EXPECT_EQ(take(), (Strings{"taker:dragover 50 50", "taker:dragleave"}));
  // A drop where no control takes files reports no drop.
  taker.takesDrops = false;
  S::dragEnter(window(), {L"/a.png"}, 150, 150);
  EXPECT_FALSE(S::drop(window(), 150, 150));
  EXPECT_EQ(take(), (Strings{"taker:dragover 50 50", "taker:drop 50 50", "taker:dragleave"}));
}

}  // namespace
