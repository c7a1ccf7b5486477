// The image, figure, frame-buffer, audio-buffer and previous-object inputs
// in rendered scenes: pictures made by ffmpeg whose red level is their
// number, figures of the figure list and SVG files, and the frame's picture
// and sound produced so far.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "edit/object.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "frame_fixture.h"
#include "input_fixture.h"
#include "media/audio_buffer.h"
#include "media/direct3d_service.h"
#include "media/memory_budget.h"
#include "system/text.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {
namespace {

using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::ImageLoad>(),   builtinRow<Effect::FigureLoad>(),       builtinRow<Effect::FrameLoad>(),
    builtinRow<Effect::AudioBufferLoad>(), builtinRow<Effect::BeforeObjectLoad>(), builtinRow<Effect::AudioLoad>(),
    builtinRow<Effect::VideoOutput>(), builtinRow<Effect::AudioOutput>(),      builtinRow<Effect::BasicExpand>(),
    builtinRow<Effect::SimpleOutput>(), builtinRow<SoundMixOutput>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

// Pictures img0010 ... img0015 and img0018 whose red level is their
// number; a01.png (red 10) and a1.png (red 11) both stand for number 1;
// photo.png (red 13) has no number; beside big1.png (red 14) and big3.png
// stands a number too large for 32 bits; a one-second sine.
struct TestFiles {
  TestSupport::TempDir dir;
  std::wstring img(int n) const {
    wchar_t name[32];
    std::swprintf(name, 32, L"img%04d.png", n);
    return (dir.path() / name).wstring();
  }
  std::wstring named(const char* name) const { return (dir.path() / name).wstring(); }
  TestFiles() {
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=16x16:r=1:d=20,format=rgb24,geq=r='N':g='0':b='0'",
                           "-start_number", "0", (dir.path() / "img%04d.png").string()});
    namespace fs = std::filesystem;
    fs::copy_file(dir.path() / "img0010.png", dir.path() / "a01.png");
    fs::copy_file(dir.path() / "img0011.png", dir.path() / "a1.png");
    fs::copy_file(dir.path() / "img0013.png", dir.path() / "photo.png");
    fs::copy_file(dir.path() / "img0014.png", dir.path() / "big1.png");
    fs::copy_file(dir.path() / "img0012.png", dir.path() / "big3.png");
    fs::copy_file(dir.path() / "img0015.png", dir.path() / "big99999999999.png");
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 19}) fs::remove(img(n));
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t)|0.5*sin(2*PI*441*t):s=48000:d=1", "-c:a",
                           "pcm_f32le", (dir.path() / "tone.wav").string()});
    std::ofstream(dir.path() / "box.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='#000'/></svg>";
    std::ofstream(dir.path() / "broken.svg") << "not an svg";
    std::ofstream(dir.path() / "notes.txt") << "text";
    // As ffmpeg writes a TGA unless told otherwise: run-length compressed.
    TestSupport::runFfmpeg({"-i", (dir.path() / "img0015.png").string(), (dir.path() / "rle.tga").string()});
  }
};

class SimpleInputsTest : public InputSceneTest {
 protected:
  SimpleInputsTest() : InputSceneTest(&effects) {}
  static void SetUpTestSuite() {
    InputSceneTest::SetUpTestSuite();
    files_ = new TestFiles();
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
    InputSceneTest::TearDownTestSuite();
  }

  // The red level the centre of the frame shows; -1 for nothing.
  static int shownNumber(std::int32_t frame) {
    const Frame f = shown(frame);
    const float* p = f.at(8, 8);
    return p[3] < 0.5f ? -1 : static_cast<int>(std::lround(p[0] * 255));
  }
  // The image input on the layer over frames 0 ... 99.
  std::shared_ptr<Edit::Object> placeImage(const std::wstring& path, bool numbered, std::int32_t layer = 0) {
    auto object = place(Effect::ImageLoad::kName, layer, 0, 99);
    auto& image = effect<Effect::ImageLoad>(*object);
    Edit::UpdateSection section = edit().beginUpdate();
    image.file.path = path;
    image.sequence.value = numbered;
    auto event = itemChanged(section, *object, image.sequence);
    image.notifyEvent(event);
    return object;
  }
  static void setShownNumber(Effect::ImageLoad& image, double value) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    image.number.setValue(value, 0);
  }
  // Sets a number item of an effect under the edit lock.
  static void set(Effect::EffectItemNumber& item, double value) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    item.setValue(value, 0);
  }
  // The error boxes shown with the refusal of a file.
  int shownErrors(const char* text = "このファイルには対応していません") const { return static_cast<int>(errorTexts(text).size()); }
  // The texts of the error boxes that hold the text.
  std::vector<std::string> errorTexts(const char* text) const {
    std::vector<std::string> found;
    for (const auto& entry : log_.ofType("ERROR"))
      if (entry.tag == "Dialog::showError" && entry.message.find(text) != std::string::npos) found.push_back(entry.message);
    return found;
  }
  // Alpha at a pixel.
  static float alphaAt(const Frame& frame, std::int32_t x, std::int32_t y) { return frame.at(x, y)[3]; }

  static TestFiles* files_;
};

TestFiles* SimpleInputsTest::files_ = nullptr;

TEST_F(SimpleInputsTest, ANumberedSequenceShowsTheFileOfTheWantedNumber) {
  auto object = placeImage(files_->img(12), true);
  auto& image = effect<Effect::ImageLoad>(*object);
  struct Case {
    double number;
    int shown;
  } cases[] = {{14, 14}, {16, 15}, {17, 15}, {18, 18}, {30, 18}, {5, 12}, {12.5, 13}, {13.4, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    setShownNumber(image, c.number);
    EXPECT_EQ(shownNumber(0), c.shown);
  }
}

TEST_F(SimpleInputsTest, NumberZeroFollowsTheFrameOffsetInTheObject) {
  auto object = placeImage(files_->img(12), true);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.getScene().setObjectLength(*object, 90, true);  // starts at frame 10
  }
  ASSERT_EQ(object->start, 10);
  struct Case {
    std::int32_t frame;
    int shown;
  } cases[] = {{10 + 13, 13}, {10 + 15, 15}, {10 + 17, 15}, {10, 12}, {10 + 3, 12}, {10 + 60, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(shownNumber(c.frame), c.shown);
  }
}

TEST_F(SimpleInputsTest, NamesWithoutANumberOrWithTheSameNumberResolveAsTheFileSearchListsThem) {
  auto photo = placeImage(files_->named("photo.png"), true);
  setShownNumber(effect<Effect::ImageLoad>(*photo), 11);
  EXPECT_EQ(shownNumber(0), 13);  // a single picture whatever the number says

  auto object = placeImage(files_->named("a1.png"), true, 1);
  EXPECT_EQ(shownNumber(0), 10);  // a01.png is listed before a1.png
  // Off, the chosen file shows as it is.
  {
    Edit::UpdateSection section = edit().beginUpdate();
    auto& image = effect<Effect::ImageLoad>(*object);
    image.sequence.value = false;
    auto event = itemChanged(section, *object, image.sequence);
    EXPECT_TRUE(image.notifyEvent(event));
    EXPECT_TRUE(section.settingsRebuild);
    image.updateItemState();
    EXPECT_FALSE(image.number.enabled);
  }
  EXPECT_EQ(shownNumber(0), 11);

  // A number that does not fit spoils the list: the chosen file shows, not
  // big3.png.
  auto big = placeImage(files_->named("big1.png"), true, 2);
  setShownNumber(effect<Effect::ImageLoad>(*big), 5);
  EXPECT_EQ(shownNumber(0), 14);
}

TEST_F(SimpleInputsTest, FilesAreCheckedWhenChosenAndDescribedInTheTooltip) {
  auto object = placeImage(L"", false);
  auto& image = effect<Effect::ImageLoad>(*object);
  EXPECT_EQ(shownNumber(0), -1);  // no file, no picture
  {
    Edit::UpdateSection section = edit().beginUpdate();
    image.file.path = files_->named("notes.txt");
    auto event = itemChanged(section, *object, image.file);
    EXPECT_FALSE(image.notifyEvent(event));
    EXPECT_TRUE(image.file.path.empty());
    EXPECT_EQ(shownErrors(), 1);
    EXPECT_FALSE(image.isSupportedFile(files_->named("notes.txt")));
    EXPECT_TRUE(image.isSupportedFile(files_->img(10)));

    Effect::NotifyEvent dropped;
    dropped.code = Effect::kNotifyFileDropped;
    dropped.section = &section;
    const std::wstring path = files_->img(15);
    dropped.path = path.c_str();
    EXPECT_TRUE(image.notifyEvent(dropped));
  }
  EXPECT_EQ(shownNumber(0), 15);
  EXPECT_EQ(image.getDisplayName(), L"img0015.png");

  static std::wstring tooltip;
  System::Installer installed;
  installed.install(Effect::neighbours().showPathTooltip, +[](const std::wstring& text) { tooltip = text; });
  Effect::NotifyEvent hover;
  hover.code = Effect::kNotifyShowInformation;
  EXPECT_TRUE(image.notifyEvent(hover));
  EXPECT_EQ(tooltip.rfind(files_->img(15) + L"\nImage: 16 x 16 \nPlugin: ", 0), 0u)
      << std::string(tooltip.begin(), tooltip.end());
}

// A file chosen that cannot be used is named in the box, with why.
TEST_F(SimpleInputsTest, AFileThatCannotBeUsedIsNamedWithWhy) {
  auto object = placeImage(L"", false);
  auto& image = effect<Effect::ImageLoad>(*object);
  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c : {Case{"rle.tga", "RLE圧縮のTGAファイルには対応していません"},
                        Case{"notes.txt", "この種類のファイルを読み込めるプラグインがありません"},
                        Case{"gone.png", "指定のファイルが存在しません"}}) {
    SCOPED_TRACE(c.file);
    log_.clear();
    Edit::UpdateSection section = edit().beginUpdate();
    image.file.path = files_->named(c.file);
    auto event = itemChanged(section, *object, image.file);
    EXPECT_FALSE(image.notifyEvent(event));
    const std::vector<std::string> shown = errorTexts("このファイルには対応していません");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(System::toUtf8(files_->named(c.file)) + "\n" + c.reason), std::string::npos) << shown[0];
  }
}

// Every picture draws from one memory budget before it is decoded: one past
// what is left is missing, and the user is told once, not on every frame,
// with where the budget is set.
// The device's images, which draw from it too, are held apart here.
TEST_F(SimpleInputsTest, APicturePastTheMemoryBudgetIsMissingAndToldOnce) {
  struct DeviceApart {
    DeviceApart() { Media::Direct3DService::Get()->setMemoryBudgeted(false); }
    ~DeviceApart() { Media::Direct3DService::Get()->setMemoryBudgeted(true); }
  } apart;
  const std::uint64_t used = Media::MemoryBudget::getUsed();
  // A 16 x 16 picture of 4 bytes a pixel: 1 KiB decoded and 1 KiB more while
  // it is decoded, 5 KiB on its whole way.
  std::optional<Budget> budget(std::in_place, used + 2048 - 1);
  placeImage(files_->named("photo.png"), false);
  EXPECT_EQ(shownNumber(0), -1);
  EXPECT_EQ(shownNumber(1), -1);
  const std::vector<std::string> told = errorTexts("メモリの上限を超えるため読み込めません");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(System::toUtf8(files_->named("photo.png"))), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("設定場所: 設定 → キャッシュサイズの設定 → メモリの上限 [MB])"), std::string::npos)
      << "it says where the budget is raised";
  EXPECT_EQ(Media::MemoryBudget::getUsed(), used) << "a refusal holds nothing";
  budget.emplace(used + 5120);
  EXPECT_EQ(shownNumber(2), 13);
}

TEST_F(SimpleInputsTest, AFigureHasTheSizeOfItsItemsAndNoneBelowOnePixel) {
  resetScene(120, 120);
  auto object = place(Effect::FigureLoad::kName, 0, 0, 99);
  auto& figure = effect<Effect::FigureLoad>(*object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    figure.figure.choice = 2;  // "四角形", filled by its wide line
  }
  struct Case {
    double aspect;
    int columns, rows;
  } cases[] = {{0, 100, 100}, {-50, 100, 50}, {50, 50, 100}, {100, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aspect);
    set(figure.aspect, c.aspect);
    const Frame f = shown(0);
    int columns = 0, rows = 0;
    for (std::int32_t i = 0; i < 120; ++i) {
      columns += alphaAt(f, i, 60) > 0.5f;
      rows += alphaAt(f, 60, i) > 0.5f;
    }
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(SimpleInputsTest, ADroppedSvgBecomesTheFigureAndAnUnreadableOneFallsBackToTheCircle) {
  auto object = place(Effect::FigureLoad::kName, 0, 0, 99);
  auto& figure = effect<Effect::FigureLoad>(*object);
  EXPECT_TRUE(figure.isSupportedFile(L"/x/Shape.SVG"));
  EXPECT_FALSE(figure.isSupportedFile(L"/x/shape.png"));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    figure.size.setValue(16, 0);
    figure.color.red = 255, figure.color.green = 0, figure.color.blue = 0;
    Effect::NotifyEvent dropped;
    dropped.code = Effect::kNotifyFileDropped;
    const std::wstring path = files_->named("box.svg");
    dropped.path = path.c_str();
    EXPECT_TRUE(figure.notifyEvent(dropped));
  }
  EXPECT_EQ(figure.figure.choice, -1);
  EXPECT_EQ(figure.getDisplayName(), L"box.svg");
  const Frame f = shown(0);
  EXPECT_NEAR(f.at(8, 8)[0], 1.0f, 0.01f);  // the one-colour document takes the item's colour
  EXPECT_NEAR(f.at(8, 8)[1], 0.0f, 0.01f);
  EXPECT_NEAR(f.at(8, 8)[3], 1.0f, 0.01f);

  Edit::UpdateSection section = edit().beginUpdate();
  figure.figure.path = files_->named("broken.svg");
  auto event = itemChanged(section, *object, figure.figure);
  EXPECT_FALSE(figure.notifyEvent(event));
  EXPECT_EQ(figure.figure.choice, 1);
  EXPECT_TRUE(figure.figure.path.empty());
  EXPECT_EQ(shownErrors(), 1);
}

TEST_F(SimpleInputsTest, AFrameBufferObjectCopiesTheFrameAndMayLeaveItEmpty) {
  struct Case {
    const char* label;
    bool keepAlpha, clear;
    double below, own;  // transparency of the background and of the copy
    float alpha;
  } cases[] = {
      {"cleared: only the half-transparent copy", true, true, 0, 50, 0.5f},
      {"kept: the copy over the frame", true, false, 0, 50, 1.0f},
      {"a copy with its alpha", true, true, 50, 0, 0.5f},
      {"an opaque copy", false, true, 50, 0, 1.0f},
  };
  auto background = place(Effect::FigureLoad::kName, 0, 0, 99);
  auto frame = place(Effect::FrameLoad::kName, 1, 0, 99);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    effect<Effect::FigureLoad>(*background).figure.choice = 0;  // "背景" fills the scene
    effect<Effect::FigureLoad>(*background).color.green = 0;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      auto& load = effect<Effect::FrameLoad>(*frame);
      load.keepAlpha.value = c.keepAlpha;
      load.clear.value = c.clear;
      setNumber(*background->effects.at(1), L"透明度", c.below);
      setNumber(*frame->effects.at(1), L"透明度", c.own);
    }
    const Frame f = shown(0);
    EXPECT_NEAR(alphaAt(f, 3, 3), c.alpha, 0.01f);
    EXPECT_NEAR(f.at(3, 3)[1], 0.0f, 0.01f);
  }
}

TEST_F(SimpleInputsTest, APreviousObjectInputTakesTheImageAfterTheFiltersOfTheObjectBefore) {
  auto first = place(Effect::FigureLoad::kName, 0, 0, 99);
  auto second = place(Effect::BeforeObjectLoad::kName, 1, 0, 99);
  auto third = place(Effect::BeforeObjectLoad::kName, 2, 0, 99);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    effect<Effect::FigureLoad>(*first).figure.choice = 0;
    // The first two draw nothing themselves; the second widens its image.
    setNumber(*first->effects.at(1), L"透明度", 100);
    setNumber(*second->effects.at(1), L"透明度", 100);
    auto expand = Effect::EffectService::Get()->createEffect(Effect::BasicExpand::kName);
    dynamic_cast<Effect::BasicExpand&>(*expand).left.setValue(8, 0);
    second->effects.insert(second->effects.begin() + 1, expand);
  }
  const Frame f = shown(0);
  for (std::int32_t x = 0; x < 16; ++x) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(alphaAt(f, x, 8), x < 4 ? 0.0f : 1.0f, 0.01f);  // 24 columns centred, the first 8 empty
  }

  // Without a kept image there is nothing to show.
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().unplaceObject(*first);
    section.getScene().unplaceObject(*second);
  }
  EXPECT_EQ(alphaAt(shown(0), 8, 8), 0.0f);
}

TEST_F(SimpleInputsTest, AnAudioBufferObjectHearsTheFrameSoFarAndMayClearIt) {
  auto tone = place(Effect::AudioLoad::kName, 0, 0, 29);
  auto buffer = place(Effect::AudioBufferLoad::kName, 1, 0, 29);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    effect<Effect::AudioLoad>(*tone).file.path = files_->named("tone.wav");
  }
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      effect<Effect::AudioBufferLoad>(*buffer).clear.value = clear;
    }
    const std::vector<float> samples = heard(3);
    ASSERT_EQ(samples.size(), 1600u);
    const double gain = clear ? 0.5 : 1.0;  // mixed back once, or over the sound it copied
    for (std::size_t i = 0; i < samples.size(); i += 53) {
      const double t = (3 * 1600.0 + static_cast<double>(i)) / 48000;
      ASSERT_NEAR(samples[i], gain * std::sin(2 * M_PI * 441 * t), 1e-4) << i;
    }
  }
}

}  // namespace
}  // namespace EffectsTesting
