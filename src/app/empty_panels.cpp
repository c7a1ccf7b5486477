#include "app/empty_panels.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/text_format.h"
#include "resource/resource_service.h"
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

// In start-up order.
const DockedWindow kWindows[] = {
    {"Window.edit", L"レイヤー編集", {0.2f, 0.7f, 0.5f, 1, 3, true}},
};

}  // namespace

Step emptyPanels(std::vector<std::string> windowIds) {
  return {"empty panels", [windowIds] {
            auto panels = std::make_shared<std::vector<std::unique_ptr<EmptyPanel>>>();
            const auto listed = [&](const std::string& id) {
              return std::find(windowIds.begin(), windowIds.end(), id) != windowIds.end();
            };
            for (const DockedWindow& w : kWindows)
              if (listed(w.id)) panels->push_back(std::make_unique<EmptyPanel>(w.id, w.title, w.placement));
            return Undo([panels] {
              while (!panels->empty()) panels->pop_back();
            });
          }};
}

}  // namespace App
