// What an export leaves out of its frames is named at its end with the
// frames of the file it is missing from, never announced as simply done: a
// picture refused for the memory budget before it is decoded, or when the
// device's images for it do not fit, and media that cannot be read.
#include "edit/object.h"
#include "edit/shown_frames.h"
#include "effects/simple_inputs.h"
#include "effects/transforms.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "media/memory_budget.h"
#include "output_fixture.h"
#include "plugin/input_plugin.h"
#include "support/test_support.h"
#include "system/memory_budget.h"
#include "system/file_name.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace OutputTesting {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The budget lowered for one export.
using Budget = TestSupport::MemoryLimit;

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
  // The scene's movie widened by three area expansions of 4000 a side:
  // 24064 pixels wide as asked.
  static std::shared_ptr<Edit::Object> widenMovie() {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    auto movie = section.getScene().getLayerObjectList(0).objects.front();
    for (int i = 0; i < 3; ++i) {
      auto& expand =
          dynamic_cast<Effect::BasicExpand&>(Edit::Object::addEffectByName(*movie, Effect::BasicExpand::kName, nullptr));
      expand.left.setValue(4000, 0);
      expand.right.setValue(4000, 0);
    }
    return movie;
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

// An object whose image is cut at the largest side (the movie widened by
// three area expansions of 4000 a side) is drawn where it stands: the end
// names it once, with the frames it is drawn cut in, under a heading of
// its own (never among what is missing, never as simply done), and the log
// tells it once as drawn cut; both in the interface's language.
TEST_F(MissingPartsTest, AnImageCutAtTheLargestSideIsNamedAtTheEnd) {
  std::wstring languages = L"%AppInstall%/Language/";
  System::FileName::expandVariable(languages);
  std::filesystem::create_directories(languages);
  std::filesystem::copy_file(std::filesystem::path(TAVREN_DATA_DIR) / "Language" / "English.tvl2",
                             std::filesystem::path(languages) / "English.tvl2");
  struct Told {
    const wchar_t* language;
    const wchar_t* done;
    const wchar_t* heading;
    const wchar_t* frames;
    const wchar_t* reason;
  };
  const Told cases[] = {
      {L"", L"ファイル出力が完了しました",
       L"これらのフレームで画像が最大サイズ(16384x16384)を超えたため切り取られて描かれたオブジェクトがあります",
       L"フレーム", L"画像が最大サイズ(16384x16384)を超えたため切り取られました"},
      {L"English", L"The file output is complete",
       L"These objects were drawn cut at the largest size (16384 x 16384) on these frames", L"Frames",
       L"An image was cut at the largest size (16384 x 16384)"},
  };
  Translate::TranslateService& translation = *Translate::TranslateService::Get();
  for (const Told& c : cases) {
    SCOPED_TRACE(System::toUtf8(c.language));
    translation.language = c.language;
    translation.load();
    ui_.exclamations.clear();
    ui_.notices.clear();
    log_.clear();
    makeScene(3, 64, 48);
    const std::shared_ptr<Edit::Object> movie = widenMovie();
    const auto out = dir_ / "out.avi";
    exportTo(0, out);
    EXPECT_EQ(output().getLastResult(), Plugin::OutputService::Result::Completed);
    EXPECT_TRUE(ui_.notices.empty()) << "never announced as simply done";
    ASSERT_EQ(ui_.exclamations.size(), 1u);
    const std::wstring name = Edit::shownObjectName(*movie);
    EXPECT_EQ(ui_.exclamations[0], std::wstring(c.done) + L"\n" + out.wstring() + L"\n\n" + c.heading + L"\n" + name +
                                       L"    " + c.frames + L" 1 - 3")
        << System::toUtf8(ui_.exclamations[0]);
    std::size_t cut = 0, leftOut = 0;
    for (const auto& entry : log_.ofType("WARN")) {
      cut += entry.message == "drawn cut: " + System::toUtf8(name) + " : " + System::toUtf8(c.reason);
      leftOut += entry.message.starts_with("left out: ");
    }
    EXPECT_EQ(cut, 1u);
    EXPECT_EQ(leftOut, 0u);
  }
  translation.language = L"";
  translation.load();
}

// A still of that frame: the image is cut about its middle, so the PNG
// shows the movie where it stands, as it is drawn without the expansions,
// and its end names it as drawn cut.
TEST_F(MissingPartsTest, AStillOfAnImageCutAtTheLargestSideShowsItInPlace) {
  makeScene(3, 64, 48);
  const auto uncut = renderedFrame(1, Media::kImageBgrx8);
  const std::shared_ptr<Edit::Object> movie = widenMovie();
  edit().getCurrentScene()->currentFrame = 1;
  const auto out = dir_ / "still.png";
  exportTo(1, out);
  EXPECT_EQ(output().getLastResult(), Plugin::OutputService::Result::Completed);
  ASSERT_EQ(ui_.exclamations.size(), 1u);
  EXPECT_EQ(ui_.exclamations[0],
            L"ファイル出力が完了しました\n" + out.wstring() +
                L"\n\nこれらのフレームで画像が最大サイズ(16384x16384)を超えたため切り取られて描かれたオブジェクトがあります\n" +
                Edit::shownObjectName(*movie) + L"    フレーム 2")
      << System::toUtf8(ui_.exclamations[0]);
  const std::string decoded = ffmpegFrame(out, 0, "bgra", dir_ / "frame.raw");
  ASSERT_EQ(decoded.size(), std::size_t{64} * 48 * 4);
  int misses = 0;
  for (std::uint32_t y = 0; y < 48; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      for (std::uint32_t c = 0; c < 3; ++c) {
        const int shown = static_cast<unsigned char>(decoded[(y * 64 + x) * 4 + c]);
        const int drawn = uncut->row(y)[x * 4 + c];
        if (std::abs(shown - drawn) > 1 && ++misses <= 4) ADD_FAILURE() << x << "," << y << ": " << shown << " vs " << drawn;
      }
  EXPECT_EQ(misses, 0);
}

// Every object whose media cannot be read, for any reason, is named with
// its frames and why; the log names it once for each object, however many
// frames the preview and the export draw without it.
TEST_F(MissingPartsTest, MediaThatCannotBeReadIsNamedAtTheEndWithWhy) {
  makeScene(8, 64, 48);
  const auto written = [&](const char* name, const std::string& bytes) {
    TestSupport::writeFile(dir_ / name, bytes);
    return dir_ / name;
  };
  // ffmpeg writes TGA files run-length compressed unless told otherwise.
  const auto rle = dir_ / "rle.tga";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=4x4", "-frames:v", "1", rle.string()});
  struct Case {
    const wchar_t* effect;
    std::filesystem::path file;
    std::int32_t start, end;
    std::wstring why;
  };
  const std::wstring missing = L"指定のファイルが存在しません";
  const Case cases[] = {
      {Effect::ImageLoad::kName, dir_ / "gone.png", 1, 6, missing},
      {Effect::ImageLoad::kName, written("huge.png", TestSupport::pngClaiming(20000, 20000)), 2, 7,
       Plugin::kPictureTooLarge},
      {Effect::ImageLoad::kName, rle, 0, 3, L"RLE圧縮のTGAファイルには対応していません"},
      // Its header opens; its pixels are not there to decode.
      {Effect::ImageLoad::kName, written("empty.png", TestSupport::pngClaiming(16, 16)), 4, 7, Plugin::kUnreadableFile},
      {Effect::MovieLoad::kName, dir_ / "gone.avi", 0, 7, missing},
      {Effect::AudioLoad::kName, written("junk.wav", "RIFF junk"), 3, 5, Plugin::kUnreadableFile},
  };
  std::vector<std::wstring> names;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    std::int32_t layer = 2;
    for (const Case& c : cases) {
      auto object = section.getScene().createObject(c.effect, layer, c.start, c.end);
      ASSERT_TRUE(object);
      const auto& items = object->effects.at(0)->items;
      const auto file = std::find_if(items.begin(), items.end(), [](Effect::EffectItem* item) {
        return dynamic_cast<Effect::EffectItemFile*>(item) != nullptr;
      });
      ASSERT_NE(file, items.end());
      static_cast<Effect::EffectItemFile*>(*file)->path = c.file.wstring();
      names.push_back(edit().getLayerName(layer++) + L" : " + c.file.filename().wstring());
    }
  }
  // The preview draws some of it first, twice.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(renderedFrame(4, Media::kImageBgra8));
  const auto out = dir_ / "out.avi";
  exportTo(0, out);

  EXPECT_EQ(output().getLastResult(), Plugin::OutputService::Result::Completed);
  EXPECT_TRUE(ui_.notices.empty()) << "never announced as simply done";
  ASSERT_EQ(ui_.exclamations.size(), 1u);
  const std::wstring& text = ui_.exclamations[0];
  EXPECT_EQ(text.rfind(L"ファイル出力が完了しました\n" + out.wstring() +
                           L"\n\nファイルのこれらのフレームから欠けているものがあります\n",
                       0),
            0u)
      << System::toUtf8(text);
  const std::vector<TestSupport::LogCapture::Entry> log = log_.entries();
  std::size_t errors = 0;
  for (const auto& entry : log) errors += entry.type == "ERROR";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.file.string());
    const std::wstring part = names[i] + L"    フレーム " + std::to_wstring(c.start + 1) + L" - " +
                              std::to_wstring(c.end + 1) + L"\n    " + c.why + L"\n    " + c.file.wstring();
    EXPECT_NE(text.find(part), std::wstring::npos) << System::toUtf8(text);
    const std::string named = "left out: " + System::toUtf8(names[i]);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const auto& entry) { return entry.type == "WARN" && entry.message.starts_with(named); }),
              1);
  }
  // Each file's failure is logged when it is first met, not at every frame.
  EXPECT_LE(errors, 2 * std::size(cases));
}

}  // namespace
}  // namespace OutputTesting
