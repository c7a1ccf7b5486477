// The Display menu: window switches, zooms, display switches and playback.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "component/edit_component.h"
#include "component/layer_object.h"
#include "component/setting_component.h"
#include "edit/edit_command.h"
#include "edit/edit_service.h"
#include "menu/menu_fixture.h"
#include "menu/neighbours.h"
#include "platform/d2d/d2d.h"
#include "render/render_service.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "window/window_service.h"

namespace MenuTest {
namespace {

namespace fs = std::filesystem;

constexpr int kDisplay = 2;

class DisplayMenuTest : public ProgramFixture {
 protected:
  // Replaces the zoom list of the installed system.conf.
  void setPreviewZoom(const std::string& list) {
    const fs::path path = folders_.install() / "system.conf";
    std::ifstream in(path);
    std::stringstream out;
    for (std::string line; std::getline(in, line);)
      out << (line.rfind("PreviewZoom=", 0) == 0 ? "PreviewZoom=" + list : line) << "\n";
    in.close();
    std::ofstream(path, std::ios::trunc) << out.str();
  }
};

TEST_F(DisplayMenuTest, ItemsZoomListAndKeys) {
  setPreviewZoom("0,50,100,word,-5");
  std::vector<std::wstring> items;
  std::vector<int> keys;
  runProgram([&] {
    items = texts(topMenu(kDisplay));
    for (const wchar_t* item : {L"ログ表示", L"ズームイン", L"ズームアウト", L"ズームイン(レイヤー)", L"ズームアウト(レイヤー)",
                                L"音声波形の表示", L"プレビュー再生・一時停止", L"プレビュー再生・停止"})
      keys.push_back(defaultKey(std::wstring(L"表示:") + item));
  });
  EXPECT_TRUE(shown.empty());
  const std::vector<std::wstring> expected = {
      L"レイヤー編集", L"オブジェクト設定", L"プレビュー編集", L"色設定", L"時間制御編集", L"テキスト編集", L"シーンリスト",
      L"オブジェクトリスト", L"ログ表示", L"メディアエクスプローラー>", L"  メディアエクスプローラー:1", L"-",
      L"プレビュー編集の拡大表示>", L"  WindowSize", L"  50%", L"  100%", L"  -", L"  ズームイン", L"  ズームアウト",
      L"レイヤー編集の拡大表示>", L"  ズームイン(レイヤー)", L"  ズームアウト(レイヤー)", L"-", L"グリッド(BPM)の表示",
      L"グリッド(XY軸)の表示", L"グリッド(カメラ制御)の表示", L"音声波形の表示", L"編集視点(カメラ制御)表示",
      L"クリッピングオブジェクトの視覚化", L"音量レベルメーターの表示", L"-", L"プレビュー再生>", L"  プレビュー再生・停止",
      L"  プレビュー再生・一時停止", L"  再生バッファの最大まで取得して再生"};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(keys, (std::vector<int>{0, 0x6B, 0x6D, 0xDE, 0xDC, 0, 0x20, 0}));
}

TEST_F(DisplayMenuTest, ZoomStepsAreRoundedAndLimited) {
  std::vector<std::int32_t> zooms;
  std::int32_t fit = 0;
  runProgram([&] {
    Menu::DisplayWindows& windows = *Menu::neighbours().windows;
    windows.setPreviewZoom(0);
    fit = windows.getPreviewFitZoom();
    choose(kDisplay, L"ズームイン");
    zooms.push_back(windows.getPreviewZoom());
    windows.setPreviewZoom(3800);
    choose(kDisplay, L"ズームイン");
    zooms.push_back(windows.getPreviewZoom());
    windows.setPreviewZoom(11);
    choose(kDisplay, L"ズームアウト");
    zooms.push_back(windows.getPreviewZoom());
    choose(kDisplay, L"50%");
    zooms.push_back(windows.getPreviewZoom());
  });
  EXPECT_EQ(zooms, (std::vector<std::int32_t>{std::clamp(static_cast<std::int32_t>(std::lround(fit * 1.1)), 10, 4000),
                                              4000, 10, 50}));
}

TEST_F(DisplayMenuTest, SwitchesFlipAndShowTheirState) {
  std::vector<bool> states;
  runProgram([&] {
    for (const wchar_t* item : {L"ログ表示", L"グリッド(XY軸)の表示", L"音声波形の表示", L"音量レベルメーターの表示"}) {
      const bool before = isChecked(kDisplay, item);
      choose(kDisplay, item);
      states.push_back(before != isChecked(kDisplay, item));
    }
    Edit::Scene& scene = *Edit::EditService::Get()->getCurrentScene();
    choose(kDisplay, L"プレビュー再生・一時停止");
    states.push_back(scene.playing.load());
    choose(kDisplay, L"プレビュー再生・一時停止");
    states.push_back(!scene.playing.load());
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(states, std::vector<bool>(6, true));
}

// The log shown from the menu makes room for itself, squeezing the
// timeline; hidden again from the menu, the timeline gets its room back.
TEST_F(DisplayMenuTest, ShowingAHiddenWindowMakesRoomForItAndHidingGivesItBack) {
  bool visible = false;
  Window::Rect before, squeezed, after;
  runProgram([&] {
    const auto find = [](const char* id) -> const Window::WindowClient& {
      for (const Window::WindowClient* client : Window::WindowService::Get()->getClients())
        if (client->windowId == id) return *client;
      throw std::runtime_error(id);
    };
    before = find("Window.edit").bounds;
    choose(kDisplay, L"ログ表示");
    const Window::WindowClient& log = find("Window.log");
    visible = log.isVisible() && log.bounds.width > 0;
    squeezed = find("Window.edit").bounds;
    choose(kDisplay, L"ログ表示");
    after = find("Window.edit").bounds;
  });
  EXPECT_TRUE(visible);
  EXPECT_LT(squeezed.height, before.height);
  EXPECT_EQ(after, before);
}

// At the program's first size, 1280 x 720, the log, the time-control and
// the text window shown from the menu leave the timeline three whole layers
// and room to work in beside its headers, and the object settings the width
// it needs: as the windows draw it.
TEST_F(DisplayMenuTest, At1280x720TheShownWindowsLeaveTheTimelineThreeLayers) {
  Ui::RECT client{};
  Window::Rect timeline, objects, settings;
  std::int32_t layerHeight = 0, rowsShown = 0;
  std::vector<std::uint32_t> rowColours;
  std::uint32_t emptyRow = 0, settingsFrame = 0, border = 0;
  runProgram([&] {
    Window::WindowService& windows = *Window::WindowService::Get();
    Ui::getClientRect(windows.getWindow(), &client);
    for (std::int32_t layer = 0; layer < 3; ++layer) Edit::EditCommand::createObject(L"図形", layer, 0, {});
    for (const wchar_t* item : {L"ログ表示", L"時間制御編集", L"テキスト編集"}) choose(kDisplay, item);
    auto& edit = *windows.findClient<Component::EditComponent>();
    timeline = edit.bounds;
    objects = edit.objectArea->fullRect;
    settings = windows.findClient<Component::SettingComponent>()->bounds;
    layerHeight = edit.layerHeight;
    rowsShown = edit.visibleLayerCount;
    windows.paint();
    Platform::D2d::MappedRect mapped;
    ASSERT_EQ(windows.hwndTarget->getTarget()->map(&mapped), Platform::S_OK);
    const auto pixel = [&](std::int32_t x, std::int32_t y) {
      return reinterpret_cast<const std::uint32_t*>(mapped.bits + static_cast<std::size_t>(y) * mapped.pitch)[x];
    };
    // Near the bottom of each layer's row, inside its object; and the
    // colour of a row without one.
    for (std::int32_t layer = 0; layer < 3; ++layer)
      rowColours.push_back(pixel(objects.x + 5, objects.y + layer * layerHeight + layerHeight - 3));
    const System::RGBA layer = Setting::SettingService::Get()->colorSection.getValue("Layer").toRGBA();
    const auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
    emptyRow = byte(layer.a) << 24 | byte(layer.r) << 16 | byte(layer.g) << 8 | byte(layer.b);
    settingsFrame = pixel(settings.x - 1, settings.y + settings.height / 2);
    border = pixel(timeline.x - 1, timeline.y + timeline.height / 2);
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(client.right, 1280);
  // Three whole rows above the scroll bar, each drawing its object.
  EXPECT_GE(objects.height, 3 * layerHeight);
  EXPECT_GE(rowsShown, 3);
  ASSERT_EQ(rowColours.size(), 3u);
  EXPECT_NE(rowColours[0], emptyRow);
  EXPECT_EQ(rowColours[1], rowColours[0]);
  EXPECT_EQ(rowColours[2], rowColours[0]) << "the third object whole";
  EXPECT_GE(objects.width, 320) << "room beside the headers";
  EXPECT_GE(settings.width, 200);
  EXPECT_EQ(settingsFrame, border) << "both framed";
}

}  // namespace
}  // namespace MenuTest
