#pragma once
// 2-D drawing into GPU images. The bitmap over an image holds a CPU copy:
// when drawing begins it reads the image back, when drawing ends it
// uploads the result. Images in the working format, the mask format and
// the 8-bit formats can be drawn into.
#include <memory>
#include <mutex>

#include "media/gpu_image.h"
#include "platform/d2d/d2d.h"

namespace Media {

struct Surface {
  std::shared_ptr<Platform::D2d::Bitmap> bitmap;
  std::shared_ptr<Platform::D2d::DeviceContext> context;
};

// A bitmap over the image and the Direct3D service's 2-D context, with
// antialiasing per primitive. Throws "buffer.As" when the image's format
// cannot be a 2-D target.
Surface createSurface(ResourceBuffer& image);

// Fills the whole image with a colour (premultiplied).
void clearImage(ResourceBuffer& image, const Platform::D2d::ColorF& color);

// One drawing into an image: the GPU context's lock, then the factory's
// lock, the image as the context's target and begin; end (or destruction)
// ends the drawing, clears the target and leaves both locks. Effects draw
// into images while they hold the GPU context, and ending a drawing uploads
// under the factory, so the context always comes first.
class SurfaceDraw {
 public:
  // With clearTo the drawing starts from that colour instead of the image's
  // pixels, as if the image had been cleared first.
  explicit SurfaceDraw(ResourceBuffer& image, const Platform::D2d::ColorF* clearTo = nullptr);
  ~SurfaceDraw();
  SurfaceDraw(const SurfaceDraw&) = delete;
  SurfaceDraw& operator=(const SurfaceDraw&) = delete;

  Platform::D2d::DeviceContext& context() { return *surface_.context; }
  // The result of ending the drawing.
  Platform::HRESULT end();

 private:
  Surface surface_;
  std::unique_lock<std::recursive_mutex> gpuLock_;
  bool open_ = false;
  bool locked_ = false;
};

}  // namespace Media
