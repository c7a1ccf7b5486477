// "表示": a switch per docked window, the preview's and the timeline's
// zooms, the display switches of both and the playback commands. Every
// item is a keyboard command; only the zoom steps and play/pause have a
// default key.
#include <atomic>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "edit/edit_command.h"
#include "menu/main_menus.h"
#include "menu/neighbours.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "window/window_service.h"

namespace Menu {

namespace {

DisplayWindows* windows() { return neighbours().windows; }

bool isExplorer(const Window::WindowClient& client) { return client.windowId.rfind("Window.explorer", 0) == 0; }

void toggleWindow(Window::WindowClient* client) {
  if (Window::WindowService* service = Window::WindowService::Get()) service->toggleClient(*client);
}

// A part that is no whole number counts as -1.
std::int32_t parseZoom(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return -1;
  std::int32_t value = -1;
  const char* end = text.data() + text.find_last_not_of(" \t") + 1;
  const auto [at, error] = std::from_chars(text.data() + start, end, value);
  return error == std::errc() && at == end ? value : -1;
}

void stepPreviewZoom(double factor) {
  DisplayWindows* w = windows();
  if (w == nullptr) return;
  const std::int32_t current = w->getPreviewZoom();
  const double z = current == 0 ? w->getPreviewFitZoom() : current;
  w->setPreviewZoom(static_cast<std::int32_t>(std::clamp(std::round(z * factor), 10.0, 4000.0)));
}

std::int32_t invert(std::int32_t value) { return value == 0 ? 1 : 0; }

}  // namespace

std::vector<std::int32_t> getPreviewZoomList() {
  std::vector<std::int32_t> zooms;
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) return zooms;
  for (const System::IniFile::VALUE& part : settings->configSection.getValue("PreviewZoom").split(',')) {
    const std::int32_t n = parseZoom(part.text);
    if (n >= 0) zooms.push_back(n);
  }
  return zooms;
}

std::wstring getPreviewZoomText(std::int32_t zoom) {
  return zoom == 0 ? std::wstring(L"WindowSize") : std::to_wstring(zoom) + L"%";
}

void DisplayMenu::createMenu() {
  addWindowItems();
  menu_->insertSeparator();
  addZoomMenus();
  menu_->insertSeparator();
  addSwitchItems();
  menu_->insertSeparator();
  addPlayMenu();
}

void DisplayMenu::addWindowItems() {
  Window::WindowService* service = Window::WindowService::Get();
  std::vector<Window::WindowClient*> explorers;
  for (Window::WindowClient* client : service->getClients()) {
    if (isExplorer(*client)) {
      explorers.push_back(client);
      continue;
    }
    addCommand(*menu_, client->title.c_str(), 0, [client] { toggleWindow(client); })
        .setCheckCondition([client] { return client->isVisible(); });
  }
  Window::BaseMenu& sub = menu_->addSubMenu(L"メディアエクスプローラー");
  for (Window::WindowClient* client : explorers) {
    const Window::MenuItem item = addCommand(sub, client->title.c_str(), 0, [client] { toggleWindow(client); });
    item.setCheckCondition([client] { return client->isVisible(); });
    item.setTextProvider([client] {
      DisplayWindows* w = windows();
      const std::wstring name = w != nullptr ? w->getExplorerFolderName(*client) : std::wstring();
      return name.empty() ? Translate::translate(Translate::Table::Menu, client->title.c_str()) : name;
    });
  }
}

void DisplayMenu::addZoomMenus() {
  Window::BaseMenu& preview = menu_->addSubMenu(L"プレビュー編集の拡大表示");
  for (const std::int32_t zoom : getPreviewZoomList()) {
    addCommand(preview, getPreviewZoomText(zoom).c_str(), 0, [zoom] {
      if (DisplayWindows* w = windows()) w->setPreviewZoom(zoom);
    });
  }
  preview.insertSeparator();
  addCommand(preview, L"ズームイン", 0x6B, [] { stepPreviewZoom(1.1); });
  addCommand(preview, L"ズームアウト", 0x6D, [] { stepPreviewZoom(0.9); });
  Window::BaseMenu& timeline = menu_->addSubMenu(L"レイヤー編集の拡大表示");
  addCommand(timeline, L"ズームイン(レイヤー)", 0xDE, [] {
    if (DisplayWindows* w = windows()) w->stepTimelineZoom(1);
  });
  addCommand(timeline, L"ズームアウト(レイヤー)", 0xDC, [] {
    if (DisplayWindows* w = windows()) w->stepTimelineZoom(-1);
  });
}

void DisplayMenu::addSwitchItems() {
  Window::WindowMenu& m = *menu_;
  addCommand(m, L"グリッド(BPM)の表示", 0, [] {
    if (DisplayWindows* w = windows()) w->setTempoGrid(!w->getTempoGrid());
  }).setCheckCondition([] { return windows() != nullptr && windows()->getTempoGrid(); });
  Render::RenderVideoWorker& video = renderService->videoWorker;
  const auto renderSwitch = [&](const wchar_t* text, std::atomic<std::int32_t>& value, void (*command)(bool)) {
    addCommand(m, text, 0, [&value, command] { command(invert(value) != 0); })
        .setCheckCondition([&value] { return value != 0; });
  };
  renderSwitch(L"グリッド(XY軸)の表示", video.gridXY, &Edit::EditCommand::setGridXY);
  renderSwitch(L"グリッド(カメラ制御)の表示", video.cameraGrid, &Edit::EditCommand::setCameraGrid);
  addCommand(m, L"音声波形の表示", 0, [] {
    if (DisplayWindows* w = windows()) w->setWaveform(!w->getWaveform());
  }).setCheckCondition([] { return windows() != nullptr && windows()->getWaveform(); });
  renderSwitch(L"編集視点(カメラ制御)表示", video.cameraFreeView, &Edit::EditCommand::setCameraFreeView);
  renderSwitch(L"クリッピングオブジェクトの視覚化", video.visibleClippingObject,
               &Edit::EditCommand::setVisibleClippingObjectView);
  std::int32_t& meter = renderService->moviePlayer.visibleLevelMeter;
  addCommand(m, L"音量レベルメーターの表示", 0, [&meter] {
    meter = invert(meter);
    System::Log::info("Edit::EditCommand::setVisibleLevelMeter", "set visible level meter enable=%d", meter);
    if (DisplayWindows* w = windows()) w->relayoutPreview();
  }).setCheckCondition([&meter] { return meter != 0; });
}

void DisplayMenu::addPlayMenu() {
  Window::BaseMenu& play = menu_->addSubMenu(L"プレビュー再生");
  Render::MoviePlayer* player = &renderService->moviePlayer;
  Edit::EditService* edit = editService;
  // Playing: stop (back to where playback began when returning); else play.
  const auto toggle = [player, edit](bool returnToStart, bool fillBufferFirst) {
    return [player, edit, returnToStart, fillBufferFirst] {
      if (edit->getCurrentScene()->playing.load()) {
        player->stop(returnToStart);
      } else {
        player->play(fillBufferFirst);
      }
    };
  };
  addCommand(play, L"プレビュー再生・停止", 0, toggle(true, false));
  addCommand(play, L"プレビュー再生・一時停止", 0x20, toggle(false, false));
  addCommand(play, L"再生バッファの最大まで取得して再生", 0, toggle(true, true));
}

}  // namespace Menu
