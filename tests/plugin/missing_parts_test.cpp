// What an export leaves out of its frames is named at its end with the
// frames of the file it is missing from, never announced as simply done: a
// picture refused for the memory budget before it is decoded, or when the
// device's images for it do not fit.
#include "effects/simple_inputs.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "media/memory_budget.h"
#include "output_fixture.h"
#include "system/memory_budget.h"
#include "system/text.h"

namespace OutputTesting {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The budget lowered for one export.
struct Budget {
  explicit Budget(std::uint64_t bytes) { System::MemoryBudget::setLimit(bytes); }
  ~Budget() { System::MemoryBudget::setLimit(0); }
};

class MissingPartsTest : public OutputTest {
 protected:
  // A 1024 x 1024 PNG on layer 3 over frames 2 to 4 of the scene.
  std::filesystem::path placePicture() {
    const auto path = dir_ / "picture.png";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x336699:s=1024x1024", "-frames:v", "1", "-pix_fmt", "rgb24",
                            path.string()});
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    auto object = section.getScene().createObject(Effect::ImageLoad::kName, 2, 2, 4);
    dynamic_cast<Effect::ImageLoad&>(*object->effects.at(0)).file.path = path.wstring();
    return path;
  }

  System::ServiceReference<Media::ImageService> images_;
};

TEST_F(MissingPartsTest, APictureLeftOutOfTheFramesIsNamedAtTheEnd) {
  makeScene(6, 64, 48);
  const auto picture = placePicture();
  const auto out = dir_ / "out.avi";
  struct Case {
    const char* refused;
    std::uint64_t budget;  // MiB beyond what is held before; 0 leaves it as it is
    std::uint64_t held;    // MiB of it that others hold
  };
  // The picture takes 4 MiB decoded and 4 more for the decoder's copy; on
  // the device 4 uploaded and 8 in the working format.
  // Nothing refused last: the caches then keep the picture.
  const Case cases[] = {{"before it is decoded", 10, 0}, {"its device images", 64, 54}, {"nothing", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    ui_.exclamations.clear();
    ui_.notices.clear();
    Media::Direct3DService::Get()->device->reclaimMemory();
    std::optional<Budget> budget;
    if (c.budget != 0) budget.emplace(Media::MemoryBudget::getUsed() + c.budget * kMiB);
    Media::MemoryBudget::Share others;
    if (c.held != 0) {
      others = Media::MemoryBudget::take(c.held * kMiB);
      ASSERT_TRUE(others);
    }
    exportTo(0, out);
    others.reset();
    EXPECT_EQ(output().getLastResult(), Plugin::OutputService::Result::Completed);
    if (c.budget == 0) {
      EXPECT_TRUE(ui_.exclamations.empty());
      EXPECT_EQ(ui_.notices.size(), 1u);
      continue;
    }
    EXPECT_TRUE(ui_.notices.empty()) << "never announced as simply done";
    ASSERT_EQ(ui_.exclamations.size(), 1u);
    EXPECT_EQ(ui_.exclamations[0], L"ファイル出力が完了しました\n" + out.wstring() +
                                       L"\n\nファイルのこれらのフレームから欠けているものがあります\n" +
                                       edit().getLayerName(2) + L" : picture.png    フレーム 3 - 5\n" +
                                       L"    メモリの上限を超えるため読み込めません\n    " + picture.wstring() +
                                       L"\n    " + System::MemoryBudget::refusalReason())
        << System::toUtf8(ui_.exclamations[0]);
  }
}

}  // namespace
}  // namespace OutputTesting
