#pragma once
// Whole frames and their sound rendered by the real render workers, with
// the input service and the caches: the media inputs' tests read pictures
// and samples of the root scene through them.
#include <cstdint>
#include <vector>

#include "media/audio_buffer.h"
#include "input_fixture.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {

class MediaRenderTest : public RenderServicesTest {
 protected:
  // The services with the built-in list, and a square root scene of the
  // size.
  void start(TestSupport::EditServices::Builtins builtins, std::int32_t size) {
    size_ = size;
    startServices(builtins, size, size);
  }
  // A failing render task is a fault.
  bool isFault(const TestSupport::LogCapture::Entry& entry) const override {
    return entry.tag == "Worker::WorkerThread::processTask";
  }

  // Every pixel of a frame of the root scene, as RGBA floats.
  static std::vector<float> renderFrame(std::int32_t frame) { return shown(frame).rgba; }
  // The red of the frame's centre pixel as a number of 255ths, which the
  // tests' pictures use to tell their frame; -1 when nothing is drawn there.
  static int shownNumber(std::int32_t frame);

  static inline std::int32_t size_ = 0;
};

}  // namespace EffectsTesting
