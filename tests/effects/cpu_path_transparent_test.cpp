// A camera's transparent layer over the frame on the CPU path: glass
// planes in front of, behind and beside an opaque one, each frame the one
// its shader gives.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/camera_control.h"
#include "frame_fixture.h"

namespace EffectsTesting {
namespace {

class CpuPathTransparentFrames : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }
  // A solid plane of the colour (premultiplied) at the place, turned about y.
  void addPlane(const std::array<float, 4>& colour, std::int32_t w, std::int32_t h, double x, double z, double turn,
                std::int32_t layer) {
    auto object = addPicture(solidPicture(w, h, colour), layer);
    Effect::EffectBase& output = *object->effects.at(1);
    setNumber(output, L"X", x);
    setNumber(output, L"Z", z);
    setNumber(output, L"Y軸回転", turn);
  }
};

TEST_F(CpuPathTransparentFrames, TheTransparentLayerGivesItsShadersFrame) {
  // The glass drawn before the opaque plane stays in the transparent layer
  // also where the plane then hides it.
  struct Case {
    double glassZ, glassTurn;
    bool glassFirst;
  };
  for (const Case& c : {Case{0, 0, false}, Case{150, 0, true}, Case{60, 50, true}}) {
    SCOPED_TRACE(testing::Message() << "glass at z " << c.glassZ << " turned " << c.glassTurn);
    resetScene(48, 36);
    addControl(Effect::CameraControl::kName, 0);
    addPlane({1, 0, 0, 1}, 24, 20, 6, 100, 0, c.glassFirst ? 2 : 1);
    addPlane({0, 0.4f, 0, 0.4f}, 26, 18, -5, c.glassZ, c.glassTurn, c.glassFirst ? 1 : 2);
    addPlane({0, 0, 0.3f, 0.6f}, 9, 30, 10, 40, -30, 3);
    const auto [cpu, gpu] = bothBodies("transparent_composite", [&] { return render(); });
    expectBodies(cpu, gpu);
  }
}

}  // namespace
}  // namespace EffectsTesting
