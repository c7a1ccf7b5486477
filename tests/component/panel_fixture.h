#pragma once
// The offscreen main window with the edit model's services and stand-in
// effects named like the built-in ones the panels tell apart.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <span>
#include <string>

#include "edit/edit_service.h"
#include "input_fixture.h"
#include "window/menu_builder.h"
#include "support/edit_services.h"
#include "effect/effect_items.h"
#include "support/stand_in_effect.h"

namespace PanelTest {

template <typename T>
using StandIn = TestSupport::StandInEffect<T>;

struct Figure : StandIn<Figure> {
  static constexpr const wchar_t* kName = L"図形";
  Figure() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  Effect::EffectItemColor color{items, L"色", 0xFFFFFF};
};
struct Text : StandIn<Text> {
  static constexpr const wchar_t* kName = L"テキスト";
  Text() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  Effect::EffectItemText text{items, L"テキスト", L"abc"};
};
struct Movie : StandIn<Movie> {
  static constexpr const wchar_t* kName = L"動画ファイル";
  Movie() : StandInEffect(Effect::kInput, Effect::kVideoAudio, 3) {}
};
struct Sound : StandIn<Sound> {
  static constexpr const wchar_t* kName = L"音声ファイル";
  Sound() : StandInEffect(Effect::kInput, Effect::kAudio, 2) {}
};
struct VideoOutput : StandIn<VideoOutput> {
  static constexpr const wchar_t* kName = L"標準描画";
  VideoOutput() : StandInEffect(Effect::kOutput, Effect::kVideo, 1) {}
};
struct AudioOutput : StandIn<AudioOutput> {
  static constexpr const wchar_t* kName = L"音声再生";
  AudioOutput() : StandInEffect(Effect::kOutput, Effect::kAudio, 2) {}
};
struct MovieOutput : StandIn<MovieOutput> {
  static constexpr const wchar_t* kName = L"映像再生";
  MovieOutput() : StandInEffect(Effect::kOutput, Effect::kVideoAudio, 3) {}
};
struct Blur : StandIn<Blur> {
  static constexpr const wchar_t* kName = L"ぼかし";
  Blur() : StandInEffect(Effect::kFilter, Effect::kVideo, 1) {}
  Effect::EffectItemColor edge{items, L"縁色", 0x000000, Effect::kItemColorOptional};
};
struct CameraEffect : StandIn<CameraEffect> {
  static constexpr const wchar_t* kName = L"カメラ効果";
  CameraEffect() : StandInEffect(Effect::kFilter, Effect::kCameraLight, 4) {}
};
struct Camera : StandIn<Camera> {
  static constexpr const wchar_t* kName = L"カメラ制御";
  Camera() : StandInEffect(Effect::kControl, Effect::kVideo, 4) {}
};
struct Group : StandIn<Group> {
  static constexpr const wchar_t* kName = L"グループ制御";
  Group() : StandInEffect(Effect::kControl, Effect::kVideo, 1) {}
};

std::span<const Effect::BuiltinEffect> standIns();

// A premultiplied 0xAARRGGBB colour drawn over an opaque one.
inline std::uint32_t over(std::uint32_t source, std::uint32_t target) {
  const std::uint32_t alpha = source >> 24;
  std::uint32_t result = 0xFF000000;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t s = (source >> shift) & 0xFF, t = (target >> shift) & 0xFF;
    result |= std::min<std::uint32_t>(255, s + (t * (255 - alpha) + 127) / 255) << shift;
  }
  return result;
}

class PanelFixture : public WindowTest::InputFixture {
 protected:
  PanelFixture();

  Edit::EditService& edit() { return *Edit::EditService::Get(); }
  Edit::Scene& scene() { return *edit().getCurrentScene(); }
  // One object of a stand-in on a layer, placed in its own section.
  std::shared_ptr<Edit::Object> place(const wchar_t* effect, std::int32_t layer, std::int32_t start,
                                      std::int32_t end);
  // Shows a client (they may start hidden) and lays the window out.
  void show(Window::WindowClient& client);
  // Pixels of a row: the colour at (x, y) of the main window.
  void click(std::int32_t x, std::int32_t y);

  TestSupport::EditServices services_{&standIns};
};

}  // namespace PanelTest

namespace PanelTest {

// A menu that records its entries: texts, "-" for separators, and a
// sub-menu's title followed by ">" with its entries after it.
class MenuRecorder : public Window::MenuBuilder {
 public:
  void insertItem(const std::wstring& text, std::function<void()> command, ItemState state) override {
    entries.push_back({text, std::move(command), state});
  }
  void insertSeparator() override { entries.push_back({L"-", {}, {}}); }
  MenuBuilder& insertSubMenu(const std::wstring& text) override {
    entries.push_back({text + L">", {}, {}});
    subMenus.push_back(std::make_unique<MenuRecorder>());
    return *subMenus.back();
  }
  void checkSubMenuEntry(const MenuBuilder&) override {}
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> shown;
    for (const Entry& entry : entries) shown.push_back(entry.text);
    return shown;
  }
  // The entry of the text in this menu or a sub-menu; null when none.
  const ItemState* state(const std::wstring& text) const;
  // Runs the command of the entry with the text; false when none.
  bool run(const std::wstring& text) const;

  struct Entry {
    std::wstring text;
    std::function<void()> command;
    ItemState state;
  };
  std::vector<Entry> entries;
  std::vector<std::unique_ptr<MenuRecorder>> subMenus;

 private:
  const Entry* find(const std::wstring& text) const;
};

}  // namespace PanelTest
