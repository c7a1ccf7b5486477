#pragma once
// A docked client: a panel drawn inside the main window. Its placement is
// four fractions of the docking area (left and right of its width, top and
// bottom of its height), the area it belongs to (0 left, 1 right, 2 top,
// 3 bottom, 4 centre) and its hide flag. The placement is the client's
// configuration section, named by its window id, read from the main ini
// file when the client is built and written back when it goes; the layout
// reads and rewrites it in place.
//
// A client registers with the window service while it lives (in the order
// built) and is an input target at depth 100 over its pixel rectangle; a
// context-menu request over it shows its panel menu. A hidden client's
// rectangle is (65536, 65536, 0, 0), outside every point.
//
// A client may name the least size it stays usable at; the layout gives it
// that much wherever the docking area has room for every visible client's
// least size, and shares out what there is in proportion otherwise.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "media/render_target.h"
#include "system/config.h"
#include "window/menu_builder.h"
#include "window/window_mouse.h"

namespace Window {

class WindowService;

enum class Area : std::int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3, Center = 4 };
// Edge indices of a placement.
enum Edge : std::int32_t { EdgeLeft = 0, EdgeTop = 1, EdgeRight = 2, EdgeBottom = 3 };

class WindowClient : public WindowMouse {
 public:
  struct DefaultPlacement {
    float left = 0, top = 0, right = 1, bottom = 1;
    std::int32_t area = 0;
    bool visible = true;
  };

  struct Placement {
    // The section named by the window id, with the client's defaults.
    Placement(const char* windowId, const DefaultPlacement& defaults);
    // The live values, indexable by edge.
    std::array<float, 4> edges{0, 0, 1, 1};
    std::int32_t area = 0;
    std::int32_t hide = 0;
    System::Config config;

   private:
    System::Config::Float left_;
    System::Config::Float top_;
    System::Config::Float right_;
    System::Config::Float bottom_;
    System::Config::Int area_;
    System::Config::Int hide_;
  };

  static constexpr std::int32_t kHidden = 65536;

  // Pixels; 0 asks for nothing along that axis.
  struct MinimumSize {
    std::int32_t width = 0, height = 0;
  };

  // Needs the window service.
  WindowClient(std::string windowId, std::wstring title, const DefaultPlacement& defaults);
  ~WindowClient() override;

  // The client's drawing; called with its rectangle current.
  virtual void procPaint() {}
  // The rectangle changed (or a forced update).
  virtual void procMove() {}
  // Appends the placement sub-menu; overrides add their own items first.
  virtual void addMenuItems(MenuBuilder& menu);
  virtual void setVisible(bool visible);
  // The panel menu at the cursor.
  void procContextMenu(std::int32_t x, std::int32_t y) override;

  // Recomputes the pixel rectangle from the placement and the layout size.
  void updatePlacement(bool force);
  // The pixel rectangle the placement gives while visible.
  Window::Rect placementRect() const;
  bool isVisible() const { return placement.hide == 0; }
  Area area() const { return static_cast<Area>(placement.area); }
  float& edge(std::int32_t index) { return placement.edges[static_cast<std::size_t>(index)]; }
  float edge(std::int32_t index) const { return placement.edges[static_cast<std::size_t>(index)]; }

  WindowService* windowService;
  const std::string windowId;
  std::wstring title;
  Placement placement;
  // The pixel rectangle, also the hit rectangle.
  Window::Rect bounds{kHidden, kHidden, 0, 0};
  // The least size the client is usable at; each client sets its own.
  MinimumSize minimumSize;
  // Set while the client lies on a grabbed splitter.
  std::int32_t movingEdge = EdgeRight;
  std::int32_t fixedEdge = EdgeLeft;

 private:
  std::optional<System::Config::Saver> saver_;
};

// A client that draws with the main window's render target and its sets;
// every component window derives from it.
class WindowClientRenderTarget : public WindowClient, public Media::RenderTarget {
 public:
  WindowClientRenderTarget(std::string windowId, std::wstring title, const DefaultPlacement& defaults);
};

}  // namespace Window
