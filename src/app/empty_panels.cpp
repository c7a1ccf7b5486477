#include "app/empty_panels.h"

#include <memory>
#include <string>
#include <vector>

#include "media/text_format.h"
#include "resource/resource_service.h"
#include "system/setting_service.h"
#include "window/window_client.h"
#include "window/window_service.h"

namespace App {
namespace {

using Placement = Window::WindowClient::DefaultPlacement;

class EmptyPanel : public Window::WindowClientRenderTarget {
 public:
  using WindowClientRenderTarget::WindowClientRenderTarget;
  void procPaint() override;
};

void EmptyPanel::procPaint() {
  if (bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  Window::WindowBrushSet& brushes = windowService->brushSet;
  fill(brushes[Window::WindowBrushSet::Background]);
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  if (resources == nullptr) return;
  Resource::TextLayout text;
  text.layout.reset(Resource::TextLayout::create(
      resources->textFormats[Resource::TextFormatList::Control].get(), title));
  const Resource::TextLayout::Size size = text.getSize();
  const Media::D2d::Point2F at{static_cast<float>(origin.x + (bounds.width - size.width) / 2),
                        static_cast<float>(origin.y + (bounds.height - size.height) / 2)};
  target->drawTextLayout(at, *text.layout.get(), brushes[Window::WindowBrushSet::TextDisable],
                         Media::D2d::DRAW_TEXT_OPTIONS_CLIP);
}

struct DockedWindow {
  const char* id;
  const wchar_t* title;
  Placement placement;
};

// Before the media explorers, in start-up order.
const DockedWindow kWindows[] = {
    {"Window.edit", L"レイヤー編集", {0.2f, 0.7f, 0.5f, 1, 3, true}},
    {"Window.setting", L"オブジェクト設定", {0.8f, 0.3f, 1, 0.7f, 1, true}},
    {"Window.preview", L"プレビュー編集", {0.2f, 0, 0.8f, 0.7f, 2, true}},
    {"Window.setting.color", L"色設定", {0.8f, 0.7f, 1, 1, 1, false}},
    {"Window.setting.time", L"時間制御編集", {0.5f, 0.7f, 0.8f, 1, 3, false}},
    {"Window.setting.text", L"テキスト編集", {0.5f, 0.7f, 0.8f, 1, 3, false}},
    {"Window.scene.list", L"シーンリスト", {0, 0.7f, 0.2f, 1, 0, true}},
    {"Window.object.list", L"オブジェクトリスト", {0.8f, 0, 1, 0.3f, 1, true}},
};
const DockedWindow kLog = {"Window.log", L"ログ表示", {0, 0.7f, 1, 1, 4, false}};

std::int32_t explorerCount() {
  Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->layoutSection.getValue("ExplorerWindowNum").toInt(1) : 1;
}

}  // namespace

Step emptyPanels(const char* from, const char* to) {
  return {"empty panels", [from, to] {
            auto panels = std::make_shared<std::vector<std::unique_ptr<EmptyPanel>>>();
            bool inRange = false;
            for (const DockedWindow& w : kWindows) {
              if (to != nullptr && std::string(w.id) == to) break;
              inRange = inRange || std::string(w.id) == from;
              if (inRange) panels->push_back(std::make_unique<EmptyPanel>(w.id, w.title, w.placement));
            }
            if (to != nullptr) return Undo([panels] {
              while (!panels->empty()) panels->pop_back();
            });
            // Only the first explorer shows by default.
            for (std::int32_t n = 1; n <= explorerCount(); ++n) {
              panels->push_back(std::make_unique<EmptyPanel>("Window.explorer:" + std::to_string(n),
                                                             L"メディアエクスプローラー:" + std::to_wstring(n),
                                                             Placement{0, 0, 0.2f, 0.7f, 0, n == 1}));
            }
            panels->push_back(std::make_unique<EmptyPanel>(kLog.id, kLog.title, kLog.placement));
            return Undo([panels] {
              while (!panels->empty()) panels->pop_back();
            });
          }};
}

}  // namespace App
