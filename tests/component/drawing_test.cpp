// What the object area paints, read back from the offscreen surface: rows,
// objects by type and selection, section marks, the area past the scene's
// end, the current frame and the waveform row.
#include "timeline_effects.h"
#include "timeline_fixture.h"

namespace {

using TimelineTest::colorEntry;
using TimelineTest::blend;
using TimelineTest::expectOver;
using TimelineTest::TimelineFixture;

class DrawingTest : public TimelineFixture {};

TEST_F(DrawingTest, ObjectsRowsAndTheCurrentFrameAreDrawn) {
  const auto figure = place(EditTest::Figure::kName, 0, 10, 39);
  place(EditTest::Figure::kName, 1, 5, 8);
  timeline().procPaint();
  // The body runs from the left edge of frame 10 to that of frame 40, from
  // y 6 of the row to its bottom; its gradient starts at the key's first
  // colour.
  EXPECT_EQ(pixel(xOf(10, 1), yOf(0)) & 0xFFFFFF, colorEntry("ObjectVideo", 0) & 0xFFFFFF);
  EXPECT_EQ(pixel(xOf(40, -2), yOf(0)) & 0xF0F0F0, colorEntry("ObjectVideo", 1) & 0xF0F0F0);
  EXPECT_EQ(pixel(xOf(30), yOf(0, 3)), colorEntry("Layer", 0)) << "above the body: the row";
  EXPECT_EQ(pixel(xOf(45), yOf(0)), colorEntry("LayerDisable", 0)) << "past the scene's end";
  expectOver(pixel(xOf(40), yOf(0)), "GuideLine", "LayerDisable");  // the scene's end line
  expectOver(pixel(xOf(0, 9), yOf(1)), "FrameCursorWide", "Layer");  // frame 0 is ten pixels wide

  edit().addSelectObject(figure, true);
  EXPECT_EQ(pixel(xOf(25), yOf(0)), colorEntry("ObjectVideoSelect", 0)) << "selected: solid";
}

TEST_F(DrawingTest, SectionMarksFocusAndHiddenLayers) {
  const auto a = place(EditTest::Figure::kName, 0, 10, 39);
  a->boundaries = {10};  // frame 20: its mark is centred on the frame's middle
  place(EditTest::Figure::kName, 1, 10, 39);
  edit().setFocusObject(a);
  scene().getLayerObjectList(1).layer->hide = true;
  timeline().procPaint();
  expectOver(pixel(xOf(20, 5), yOf(0, 3)), "ObjectSection", "Layer");
  EXPECT_EQ(pixel(xOf(25), yOf(0, 3)), colorEntry("Layer"));
  EXPECT_EQ(pixel(xOf(10, 2), yOf(0, 6)), colorEntry("BorderSelect")) << "the focus outline's first dash";
  EXPECT_EQ(pixel(xOf(5), yOf(1)), colorEntry("LayerDisable")) << "a hidden layer's row";
}

TEST_F(DrawingTest, ThePlayerCursorIsAnOverlayThatPutsThePixelsBack) {
  place(EditTest::Figure::kName, 0, 0, 99);
  timeline().procPaint();
  const std::uint32_t before = pixel(xOf(5, 4), yOf(1));
  scene().playingFrame = 5;
  timeline().onPlaybackFrame(5);
  const std::uint32_t cursor = pixel(xOf(5, 4), yOf(1));
  EXPECT_NE(cursor, before);
  scene().playingFrame = 6;
  timeline().onPlaybackFrame(6);
  EXPECT_EQ(pixel(xOf(5, 4), yOf(1)), before) << "the old cursor's pixels are back";
  EXPECT_EQ(pixel(xOf(6, 4), yOf(1)), cursor);
  area().eraseOverlay();
  EXPECT_EQ(pixel(xOf(6, 4), yOf(1)), before);
}

TEST_F(DrawingTest, TheWaveformRowFollowsTheSoundAndTheHover) {
  auto waveform = std::make_shared<Media::WaveformBuffer>(40);
  for (std::uint32_t i = 0; i < waveform->pairs; ++i) {
    waveform->bytes.data()[i * 2] = 64;       // minimum
    waveform->bytes.data()[i * 2 + 1] = 192;  // maximum
  }
  TimelineTest::WaveInput::waveform = waveform;
  place(TimelineTest::WaveInput::kName, 0, 0, 39);
  timeline().procPaint();
  // u = 20 / 256: the band runs from y 26 - 15 to 26 - 5 of the row. Each
  // column is filled from x + 0.5 to x + 1.5, so a pixel is covered half by
  // two columns.
  const auto twice = [](std::uint32_t color, std::uint32_t below) { return blend(color, blend(color, below, 0.5), 0.5); };
  const std::uint32_t body = pixel(xOf(10, 4), yOf(0, 8));
  expectOver(pixel(xOf(10, 4), yOf(0, 16)), 0u, twice(colorEntry("ObjectWaveform", 1), body));
  EXPECT_EQ(pixel(xOf(10, 4), yOf(0, 24)), body) << "below the minimum";
  moveTo(xOf(20), yOf(0));  // hovered: the name goes, the first colour comes
  expectOver(pixel(xOf(10, 4), yOf(0, 16)), 0u, twice(colorEntry("ObjectWaveform", 0), pixel(xOf(10, 4), yOf(0, 8))));
  timeline().setWaveform(false);
  EXPECT_EQ(pixel(xOf(10, 4), yOf(0, 16)), pixel(xOf(10, 4), yOf(0, 8)));
  TimelineTest::WaveInput::waveform.reset();
}

}  // namespace
