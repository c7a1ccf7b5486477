#pragma once
// Whole frames of small scenes built through the edit model and rendered by
// the video worker on the validating software device. The built-in outputs
// and controls are the real ones; the input is a stand-in that hands over
// a picture given by the test (pixels as premultiplied RGBA floats).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "media_fixture.h"
#include "render/render_services.h"
#include "support/test_support.h"
#include "system/render_task_type.h"

namespace EffectsTesting {

// w x h premultiplied RGBA floats, row by row.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<float> rgba;

  const float* at(std::int32_t x, std::int32_t y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  float* at(std::int32_t x, std::int32_t y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};
Picture solidPicture(std::int32_t width, std::int32_t height, const std::array<float, 4>& rgba);

// The stand-in input: the object's picture.
class PictureInput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"picture";
  PictureInput();
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<PictureInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;

  Picture picture;
};

// A stand-in filter that paints its whole image one colour.
class SolidFilter : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"solid filter";
  static constexpr std::array<float, 4> kColour{0.75f, 0.125f, 0.25f, 1};
  SolidFilter() : EffectBase(kName, Effect::kFilter, Effect::kVideo) {}
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<SolidFilter>(); }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
};

class FrameTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  Render::RenderVideoWorker& worker() { return services_->worker(); }

  // A scene of the size, emptied.
  void resetScene(std::int32_t width, std::int32_t height);
  // An object showing the picture on the layer, with its default output or
  // the named one.
  std::shared_ptr<Edit::Object> addPicture(const Picture& picture, std::int32_t layer,
                                           const wchar_t* output = nullptr);
  std::shared_ptr<Edit::Object> addControl(const wchar_t* name, std::int32_t layer);
  // A frame (0 unless given) through a request of the type.
  Picture render(Render::RenderTaskType type = Render::RenderTaskType::Other, std::int32_t frame = 0);

  std::int32_t width_ = 0, height_ = 0;
  TestSupport::LogCapture log_;

 private:
  std::optional<RenderTesting::RenderServices> services_;
};

// Frames whose effects draw figures, masks and transition masks: the
// imaging and Direct2D services, the drawing lists and the media services
// live for the suite.
class DrawingFrameTest : public FrameTest {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
};

// Sets a number item's value (one point) by the item's name.
void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value);
void setSelect(Effect::EffectBase& effect, const wchar_t* name, std::int32_t value);

}  // namespace EffectsTesting
