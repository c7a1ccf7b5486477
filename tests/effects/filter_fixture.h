#pragma once
// Image filters run alone on the validating software device, with a
// registry holding the given built-in classes (so that the shared blur
// routines find their prototypes), and the CPU side of their checks:
// pictures up and back, box passes and tolerant comparisons.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "effect/effect_service.h"
#include "effect/temp_buffer_map.h"
#include "effects/blur_filter.h"
#include "frame_fixture.h"
#include "media/figure_list.h"
#include "media/media_services.h"
#include "media/neighbours.h"
#include "media/path_data.h"
#include "media/stroke_styles.h"
#include "media/transition_list.h"
#include "media_fixture.h"
#include "resource/lookup_table.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "effect/render_context.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"

namespace EffectsTesting {

using Rgba4 = std::array<float, 4>;
using Rgb = std::array<float, 3>;

// The fixed BT.601 sets of the colour and keying filters: (Y, U, V) from
// straight RGB and back.
Rgb toYuv(const Rgb& c);
Rgb fromYuv(const Rgb& y);
// The value as the working format (half floats) stores it.
inline float half(float v) { return static_cast<float>(static_cast<_Float16>(v)); }

// w x h pixels of f(x, y).
Picture makePicture(std::int32_t width, std::int32_t height, const std::function<Rgba4(std::int32_t, std::int32_t)>& f);
// The pixel, transparent black outside.
Rgba4 texelOf(const Picture& picture, std::int32_t x, std::int32_t y);
// The pixel, transparent black outside or (clampEdge) the nearest edge
// pixel.
Rgba4 edgeTexel(const Picture& picture, std::int32_t x, std::int32_t y, bool clampEdge);
// A bilinear sample at normalised coordinates, the border transparent or
// clamped.
Rgba4 bilinear(const Picture& picture, float u, float v, bool clampEdge);
// Test pictures with sharp features: one opaque pixel in the middle of a
// transparent image, a vertical colour edge, a checkerboard, and an opaque
// rectangle with transparent margins of two pixels.
Picture onePixel(std::int32_t width, std::int32_t height);
Picture colourEdge(std::int32_t width, std::int32_t height);
Picture checkerboard(std::int32_t width, std::int32_t height);
Picture marginRectangle(std::int32_t width, std::int32_t height);

// One box pass along an axis: out(p) = mean of in(p + first ... p + first
// + 2r), the output `grow` pixels longer on that axis; edge: 0 transparent,
// 1 clamped.
Picture boxPass(const Picture& in, bool vertical, std::int32_t r, std::int32_t first, std::int32_t grow, int edge);

// The blur's four box passes: vertical ry - ry / 2, horizontal rx - rx / 2,
// vertical ry / 2, horizontal rx / 2, with the mode's edges.
Picture referenceBlur(Picture p, std::int32_t rx, std::int32_t ry, Effect::BokashiFilter::BlurMode mode);
// The radial blur: an output of w x h whose pixel (x, y) lies at (x, y) +
// offset of the input and averages n texels towards the centre (cx, cy),
// step by step.
Picture referenceRadial(const Picture& in, std::int32_t w, std::int32_t h, float offsetX, float offsetY, float cx,
                        float cy, std::int32_t n, float step);

// 3t² - 2t³ of t clamped to 0 ... 1.
float smooth(float t);
// The picture with every pixel multiplied by f(p), p the pixel centre
// relative to the point (cx, cy) from the image centre.
Picture multiplied(const Picture& in, float cx, float cy, const std::function<float(float, float)>& f);
// The line clip: a band of the width (a half plane for 0) through the
// point, its edges softened over blur + 1 pixels.
Picture referenceLine(const Picture& in, float angle, std::int32_t width, float cx, float cy, std::int32_t blur);

// The figure and transition lists and what they draw with, installed as
// the resource service installs them (the media fixture holds the pipeline
// lists). Needs the Direct2D service.
struct DrawingLists {
  DrawingLists();
  TestSupport::FolderVariables folders;
  Resource::FigurePathList paths;
  Resource::StrokeStyleList strokes;
  std::optional<Resource::FigureList> figures;
  std::optional<Resource::TransitionList> transitions;
  System::Installer installed;
};

// The exponential light space of the blurs: colour clamped to 0 ... 1 and
// encoded as e^(x × base + 1), and back (codes below black's give black).
Picture expEncoded(const Picture& in, float base);
Picture logDecoded(const Picture& in, float base);

class FilterTest : public MediaTesting::MediaGpuTest {
 protected:
  using Rows = std::span<const Effect::BuiltinEffect> (*)();
  void SetUp() override;
  void TearDown() override;
  // The registry with these rows (default: the filter classes tested).
  void useRegistry(Rows rows);

  static std::unique_ptr<Media::ResourceBuffer> upload(const Picture& picture);
  static Picture read(Media::ResourceBuffer& image);
  // Every pixel within the tolerance, the first misses reported.
  static void expectPicture(const Picture& actual, const Picture& expected, float tolerance);

  template <typename T>
  std::shared_ptr<T> make() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::Get()->createEffect(T::kName));
  }

  Render::RenderObject context_;

 private:
  struct Registry {
    explicit Registry(Rows rows);
    System::ServiceReference<Translate::TranslateService> translate;
    System::ServiceReference<Event::EventService> events;
    System::Installer installed;
    std::optional<System::ServiceReference<Effect::EffectService>> registry;
  };
  std::optional<Registry> registry_;
};

// The resource service's lookup tables, installed as it installs them.
struct LookupTablesInstalled {
  LookupTablesInstalled();
  Resource::LookupTable ramp{{}, &Resource::buildShuffledRampTable};
  Resource::LookupTable noise{{}, &Resource::buildSmoothNoiseTable};
  Media::LookupTables port;
  System::Installer installed;
};
// The values of a table (256 x 256 floats, row by row).
std::vector<float> tableValues(Media::ResourceBuffer& table);

// Masks and maps named "*name", read from the context's temporary images
// through the media services the resource service installs.
struct BufferMasks {
  explicit BufferMasks(Render::RenderObject& context);
  void use(const char* name, std::unique_ptr<Media::ResourceBuffer> image) { buffers.insert(name, std::move(image)); }
  Media::MediaServiceEntry media;
  Effect::TempBufferMap buffers;
  System::Installer installed;
};

// Filters run with a registry of exactly these classes.
template <typename... Effects>
class FilterTestOf : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    useRegistry(&rows);
  }
  static std::span<const Effect::BuiltinEffect> rows() {
    static constexpr Effect::BuiltinEffect kRows[] = {TestSupport::builtinRow<Effects>()...};
    return kRows;
  }
};

// Filters that draw figures or transition masks: the imaging and Direct2D
// services and the drawing lists live for the suite.
class DrawingFilterTest : public FilterTest {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  static DrawingLists& drawing();
};

}  // namespace EffectsTesting
