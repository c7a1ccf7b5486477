#pragma once
// What the device layer asks of the subsystems built on it: the shared
// pipeline objects and 2-D drawing lists that the resource service owns, the
// effects, caches and passes that wipes are drawn with, and the input
// service's view of texture files. Each owner installs its entry with a
// System::Installer; what each entry does while nothing is installed is
// stated beside it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Resource {
class FigureList;
class FigurePathList;
class ShaderList;
class StrokeStyleList;
class TransitionList;
struct LuminanceMaskConstants;
}  // namespace Resource
namespace Shader {
class BlendStateList;
class RasterizerStateList;
class SamplerStateList;
}  // namespace Shader

namespace Media {

class ImageBuffer;
class ResourceBuffer;

// The pipeline objects every GPU pass draws with. Passes and vertex lists
// need them, so they are installed before the first draw; without them a
// model draws with the device's default sampler.
struct SharedResources {
  Resource::ShaderList* shaderList = nullptr;
  Shader::SamplerStateList* samplerStates = nullptr;
  Shader::BlendStateList* blendStates = nullptr;
  Shader::RasterizerStateList* rasterizerStates = nullptr;
  bool operator==(const SharedResources&) const = default;
};

// The 2-D drawing lists. Without the stroke styles a shape's lines fail
// ("stroke styles not ready.") and figure outlines get square corners;
// without the figures there is no figure list and no figure image.
struct DrawingResources {
  Resource::StrokeStyleList* strokeStyles = nullptr;
  Resource::FigurePathList* figurePaths = nullptr;
  Resource::FigureList* figures = nullptr;
  Resource::TransitionList* transitions = nullptr;
  bool operator==(const DrawingResources&) const = default;
};

// What wipes are drawn with. Without it, or with a member left empty, a
// wipe that needs a clip or the blur throws "default effect not found"
// with the filter's class, and a wipe made from a file draws nothing.
struct TransitionServices {
  // The fan clip of the registered Effect::AngleClipFilter prototype.
  std::function<void(ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX, float centerY,
                     std::int32_t blur, bool centerOnBase)>
      angleClip;
  // The line clip of the registered Effect::LineClipFilter prototype.
  std::function<void(ResourceBuffer& image, float angle, float width, float centerX, float centerY,
                     std::int32_t blur)>
      lineClip;
  // The blur of the registered Effect::BokashiFilter prototype: the same size, edges
  // clamped.
  std::function<std::unique_ptr<ResourceBuffer>(std::unique_ptr<ResourceBuffer> image, std::int32_t range)> blur;
  // The decoded image of a file from the image cache; none when unreadable.
  std::function<std::shared_ptr<ImageBuffer>(const std::wstring& path)> getImage;
  // A CPU image uploaded in the working format.
  std::function<std::unique_ptr<ResourceBuffer>(const ImageBuffer& image)> createFromImage;
  // The luminance mask pass: output ← image with the constants.
  std::function<void(ResourceBuffer& output, ResourceBuffer& image, const Resource::LuminanceMaskConstants&)>
      luminanceMask;
};

// The resource service's lookup tables: 256 x 256 single floats, each built
// on its first request. Without them the noise filter and the random
// raster have no pattern and pass their image through, and the scene
// change's random lines leave the current picture.
struct LookupTables {
  // k / 65535 for k = 0 ... 65535, each once, shuffled.
  std::function<ResourceBuffer&()> shuffledRamp;
  // Smoothed random values in [-0.5, 0.5].
  std::function<ResourceBuffer&()> smoothNoise;
};

struct Neighbours {
  SharedResources shared;
  DrawingResources drawing;
  TransitionServices* transitions = nullptr;
  LookupTables* lookupTables = nullptr;
  // Whether a model's texture file of that extension (lower case, without
  // the dot) can be read. Without it every extension is taken.
  bool (*isTextureExtension)(const std::wstring& extension) = nullptr;
};

Neighbours& neighbours();

}  // namespace Media
