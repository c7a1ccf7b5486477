#pragma once
// The colour set and the picture set of the user interface, shared by every
// window and control through the main window's render target. Entries are
// picked by index; each is made on its first use on the set's target and
// kept until the set is released, so the colour scheme costs one creation
// per entry actually drawn.
//
// A brush's colours come from a key of the "Color" section of "style.conf";
// a key that is missing or is not a colour throws at that use and leaves
// the entry empty, so the next use tries again. The pictures are the
// program's "PNG" resources, 32 x 32 pixels with alpha.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/com_resource.h"
#include "platform/d2d/d2d.h"

namespace Window {

namespace D2d = Platform::D2d;

class WindowBrushSet {
 public:
  enum Index : std::size_t {
    Background = 0,
    WindowBorder = 1,
    WindowSeparator = 2,
    Grouping = 3,
    GroupingHover = 4,
    GroupingSelect = 5,
    Border = 6,
    BorderFocus = 7,
    BorderSelect = 8,
    BorderHalf = 9,
    Footer = 10,
    FooterProgress = 11,
    FooterProgressBar = 12,
    TitleHeader = 13,
    Text = 14,
    TextDisable = 15,
    TextSelect = 16,
    ButtonBody = 17,
    ButtonBodyHover = 18,
    ButtonBodyPress = 19,
    ButtonBodyDisable = 20,
    ButtonBodySelect = 21,
    SliderCursor = 22,
    TrackBarRange = 23,
    ZoomGauge = 24,
    ZoomGaugeHover = 25,
    ZoomGaugeOff = 26,
    ZoomGaugeOffHover = 27,
    Layer = 28,
    LayerHeader = 29,
    LayerHover = 30,
    LayerDisable = 31,
    LayerRange = 32,
    LayerRangeFrame = 33,
    ObjectVideo = 34,
    ObjectVideoSelect = 35,
    ObjectVideoFilter = 36,
    ObjectVideoFilterSelect = 37,
    ObjectAudio = 38,
    ObjectAudioSelect = 39,
    ObjectAudioFilter = 40,
    ObjectAudioFilterSelect = 41,
    ObjectControl = 42,
    ObjectControlSelect = 43,
    ObjectAudioFade = 44,
    ClippingObject = 45,
    ClippingObjectMask = 46,
    ObjectHover = 47,
    ObjectSection = 48,
    ObjectWaveform = 49,
    ObjectWaveformPeak = 50,
    FrameRangeSelect = 51,
    FrameRangeOutside = 52,
    FrameCursor = 53,
    FrameCursorWide = 54,
    PlayerCursor = 55,
    GuideLine = 56,
    GridLine = 57,
    Anchor = 58,
    AnchorLine = 59,
    AnchorIn = 60,
    AnchorOut = 61,
    AnchorSelect = 62,
    AnchorHover = 63,
    AnchorEdge = 64,
    HandleX = 65,
    HandleY = 66,
    HandleZ = 67,
    HandleXHover = 68,
    HandleYHover = 69,
    HandleZHover = 70,
    OutsideDisplay = 71,
    LevelMeterRed = 72,
    LevelMeterRedPeak = 73,
    LevelMeterYellow = 74,
    LevelMeterYellowPeak = 75,
    LevelMeterGreen = 76,
    LevelMeterGreenPeak = 77,
    Count = 78,
  };

  // How an entry turns its key's value into a brush.
  enum class Kind : std::uint8_t { Solid, Entry0, Entry1, Gradient, Fade, HalfAlpha };
  struct Definition {
    const char* key;
    Kind kind;
  };
  static const std::array<Definition, Count> kDefinitions;

  // Installs the generators; nothing is made yet.
  WindowBrushSet();
  WindowBrushSet(const WindowBrushSet&) = delete;
  WindowBrushSet& operator=(const WindowBrushSet&) = delete;

  // The entry's brush, made now when needed.
  D2d::Brush& get(std::size_t index);
  D2d::Brush& operator[](std::size_t index) { return get(index); }
  // A gradient entry, for setting its start and end points.
  D2d::LinearGradientBrush& gradient(std::size_t index);
  // Entries made so far.
  std::size_t createdCount() const;
  // Drops every made brush (their target is gone); they are made again on use.
  void releaseResources();

  D2d::RenderTarget* target = nullptr;

 private:
  std::array<Media::ComResource<D2d::Brush>, Count> entries_;
};

class WindowBitmapSet {
 public:
  enum Index : std::size_t {
    CameraGreen = 0,
    CameraWhite = 1,
    CameraGrey = 2,
    ArrowUp = 3,
    ArrowDown = 4,
    Repeat = 5,
    Speaker = 6,
    ZoomIn = 7,
    LockClosed = 8,
    LockOpen = 9,
    ClippingWhite = 10,
    ClippingGrey = 11,
    LinkWhite = 12,
    LinkGrey = 13,
    FilmStrip = 14,
    Picture = 15,
    Gear = 16,
    Sparkles = 17,
    LetterT = 18,
    Eyedropper = 19,
    Clock = 20,
    ColorCircles = 21,
    Count = 22,
  };
  // The "PNG" resource id of each entry.
  static const std::array<std::uint32_t, Count> kResourceIds;

  WindowBitmapSet();
  WindowBitmapSet(const WindowBitmapSet&) = delete;
  WindowBitmapSet& operator=(const WindowBitmapSet&) = delete;

  D2d::Bitmap& get(std::size_t index);
  D2d::Bitmap& operator[](std::size_t index) { return get(index); }
  std::size_t createdCount() const;
  void releaseResources();

  D2d::RenderTarget* target = nullptr;

 private:
  std::array<Media::ComResource<D2d::Bitmap>, Count> entries_;
};

// Makes the shipped pictures and the window icon findable as "PNG"
// resources; idempotent.
void registerWindowResources();

}  // namespace Window
