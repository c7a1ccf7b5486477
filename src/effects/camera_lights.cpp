#include "effects/camera_lights.h"

#include <cmath>

#include "effects/filter_passes.h"
#include "media/gpu_image.h"

namespace Effect {

namespace {

constexpr std::size_t kBlendWeightedAdd = 13;

void addLight(Render::RenderObject& context, const Media::RenderBuffer::Light& light) {
  if (context.frameTarget != nullptr) context.frameTarget->lights.push_back(light);
}

struct BoxConstant {
  std::int32_t range;
  float divive;
  float unused[2];
};

}  // namespace

void CameraLight::prepareVideo(Render::RenderObject& context) {
  const Matrix4 m = Matrix4::rotationX(-static_cast<float>(latitude.getValue(context))) *
                    Matrix4::rotationY(-static_cast<float>(longitude.getValue(context))) *
                    Matrix4::rotationZ(static_cast<float>(tilt.getValue(context)));
  const float toward[4] = {0, 0, -1, 1};
  float d[4];
  m.transform(toward, d);
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length > 0) d[0] /= length, d[1] /= length, d[2] /= length;
  const auto b = static_cast<float>(brightness.getValue(context) * 0.01);
  const System::RGBA c = color.getColor(&context);
  addLight(context, {1, {d[0], d[1], d[2]}, {c.r * b, c.g * b, c.b * b, std::max(0.0f, 1 - b)}});
}

void CameraLightAmbient::prepareVideo(Render::RenderObject& context) {
  const auto b = static_cast<float>(brightness.getValue(context) * 0.01);
  const System::RGBA c = color.getColor(&context);
  addLight(context, {0, {0, 0, 0}, {c.r * b, c.g * b, c.b * b, 0}});
}

CameraLightBloom::CommonResource::CommonResource() : constant0(Passes::makeConstant<BoxConstant>()) {
  Passes::load(horizontal, "box_sum_horizontal");
  Passes::load(vertical, "box_sum_vertical");
}

void CameraLightBloom::controlVideo(Render::RenderObject& context) {
  const auto s = static_cast<float>(strength.getValue(context) * 0.01);
  const std::int32_t d = roundToInt32(spread.getValue(context));
  if (s <= 0 || d <= 0 || context.frameTarget == nullptr || !context.frameTarget->texture || !common) return;
  Media::RenderBuffer& frame = *context.frameTarget;
  const auto lock = Passes::lock();
  const std::unique_ptr<Media::ResourceBuffer> copy = frame.toResourceBuffer(true);
  const float k[3] = {1.0f, 1.0f, 1.0f};
  Passes::Image bright =
      Passes::drawNew(Passes::shaders().extractLight, *copy, frame.width, frame.height, &Passes::constant16(k));
  Passes::Image across = Passes::makeImage(frame.width, frame.height);
  const float f = static_cast<float>(d) * s / 800;
  const float factor[4] = {f, f, f, f};
  const auto blur = [&](std::int32_t r) {
    if (r <= 0) return;
    Passes::upload(common->constant0, BoxConstant{r, 1.0f / static_cast<float>(2 * r + 1), {}});
    common->horizontal.drawInputConstant(*across, *bright, &common->constant0);
    common->vertical.drawInputConstant(*bright, *across, &common->constant0);
  };
  const auto add = [&] {
    Passes::shaders().copy.drawInputBlendFactorToRender(frame, *bright, Passes::blend(kBlendWeightedAdd), factor);
  };
  blur(d / 16);
  blur(d / 16);
  add();
  for (const std::int32_t r : {d / 8, d / 4, d / 2}) {
    blur(r);
    add();
  }
}

std::unique_ptr<Media::ResourceBuffer> MaterialSetting::filterVideo(Render::RenderObject& context,
                                                                    std::unique_ptr<Media::ResourceBuffer> image) {
  context.materialValue = static_cast<float>(shine.getValue(context) * 0.01);
  return image;
}

std::unique_ptr<Media::ResourceBuffer> CameraOption::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  // Outside a camera's scope an object keeps its own way of facing.
  if (!context.cameraObject) return image;
  context.culling = hideBackFaces.value ? 1 : 0;
  context.billboard = orientation.value;
  return image;
}

}  // namespace Effect
