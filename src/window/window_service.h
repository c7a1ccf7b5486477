#pragma once
// The window service: the one top-level window of the program (the main
// window), its procedure, the docked clients laid out inside it, the
// splitters between them, the footer, and the message loop with its wait
// handles. Every other window is a client drawn into the main window's
// render target, so the procedure is the entry of every mouse, key and
// cross-thread message.
//
// The service keeps the window's restored placement and maximised state in
// its "Window" section of the main ini file across runs. Closing asks the
// edit service whether the project may be discarded; only a yes destroys
// the window, which ends the message loop. While the user-interface lock
// is on (a file output runs) the lock's hook sees every message first, and
// input, closing, commands and dropped files are swallowed; painting,
// sizing and posted commands still pass. While the pop-up list box is
// shown, a left press only closes it, and right presses and context-menu
// requests do not reach the controls.
//
// The service is also the menu bar (its commands arrive as WM_COMMAND, and
// every opening menu refreshes the bar's conditions) and registers the
// window's file drop target while the window lives.
//
// The docking area is the client area above the footer strip. A client's
// placement fractions turn into pixels with the separator size S and the
// footer height F of "style.conf": with W = client width + S - 2 and
// H = client height + S - F, a client spans x = int(W * left) + 1 to
// int(W * right) - S and y = int(H * top) to int(H * bottom) - S.
//
// User-interface thread only; no locks.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/wait.h"
#include "platform/ui/window.h"
#include "system/config.h"
#include "system/event_service.h"
#include "system/service.h"
#include "window/menu.h"
#include "window/render_target_window.h"
#include "window/window_client.h"
#include "window/window_mouse.h"

namespace Window {

class WindowFooter;

using Platform::Ui::LPARAM;
using Platform::Ui::LRESULT;
using Platform::Ui::UINT;
using Platform::Ui::WPARAM;

// The procedure of the window, reached through the window's user data.
class WindowProcHook {
 public:
  virtual ~WindowProcHook() = default;
  virtual LRESULT procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// A rectangle of fractions of the docking area.
struct FractionRect {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const FractionRect&) const = default;
};

class WindowService : public System::Service<WindowService>,
                      public Media::RenderTargetWindow,
                      public WindowMouse,
                      public WindowMenuManager,
                      public WindowProcHook,
                      public Event::EventInstance {
 public:
  static constexpr const wchar_t* kClassName = L"tavren2Manager";
  static constexpr std::uint32_t kIconResource = 107;

  // Creates and shows the main window; throws when it cannot.
  WindowService();
  ~WindowService() override;

  void registerClass();
  void createWindowManager();
  static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Repaints everything: the clients, the background, the footer and the
  // separators.
  void paint();
  void resize(std::int32_t width, std::int32_t height);
  // Lays the clients out again for the current client size and redraws.
  void updateLayout();
  // Re-enables the main window when a modal dialog closes.
  void enableMainWindow(const bool& flag);

  // The message loop; returns when the main window is gone, at once when
  // there is none. Handles are
  // registered with the loop on the user-interface thread; a handle added
  // twice keeps its first callback.
  static void processMessage();
  static void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback);
  static void removeWaitHandle(Platform::HANDLE handle);

  // Layout (docking area in fractions).
  void setLayoutArea(std::int32_t clientWidth, std::int32_t clientHeight);
  void layoutClients();
  void layoutArea(std::int32_t area, FractionRect& remaining);
  void distributeArea(std::vector<WindowClient*> members, const FractionRect& rect);
  std::vector<WindowClient*> clientsInArea(std::int32_t area) const;
  std::vector<WindowClient*> sortedClientsInArea(std::int32_t area) const;
  FractionRect boundingBox(const std::function<bool(const WindowClient&)>& predicate) const;
  // Updates the rectangle of every visible client.
  void updatePlacements(bool force);

  // Showing and hiding from outside: room is made for a hidden client
  // before it shows, then the layout is redone. The service remembers what
  // the others gave up for it, and hiding it gives that back: their old
  // placements when nothing was moved meanwhile, else each keeps its new
  // place and grows by the share it lent. Both do nothing when the client
  // already is as asked.
  void makeRoomForClient(WindowClient& client);
  void showClient(WindowClient& client);
  void hideClient(WindowClient& client);
  void toggleClient(WindowClient& client);
  // The placement menu's commands.
  void moveClientToArea(WindowClient& client, std::int32_t area);
  void moveClientUp(WindowClient& client);
  void moveClientDown(WindowClient& client);
  void moveClientFirst(WindowClient& client);
  void moveClientLast(WindowClient& client);
  void addPlacementMenu(WindowClient& client, MenuBuilder& menu);

  void drawSeparators();
  void drawBackground();
  void drawFooter();

  // Splitters: the gaps between clients, on the service's own input target.
  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procCaptureLost() override;
  bool hitSplitter(std::int32_t px, std::int32_t py);
  bool findSharedEdge(WindowClient& a, WindowClient& b);
  bool collectSplitter();
  bool walkSplitterLine(std::int32_t comparedEdge, std::int32_t meetingEdge, std::int32_t movingBefore,
                        std::int32_t movingAfter);
  // skipEmpty passes over clients whose extent from edge2 to its opposite
  // edge is none.
  WindowClient* findAdjacentClient(std::int32_t edge1, float value1, std::int32_t edge2, float value2,
                                   const WindowClient* excluded, bool skipEmpty = false) const;
  void dragSplitter(std::int32_t dx, std::int32_t dy);
  void swapAcrossSplitter(bool backward);

  // Clients register themselves.
  void addClient(WindowClient* client) { clients.push_back(client); }
  void removeClient(WindowClient* client);

  HWND getWindow() const { return window; }
  WindowFooter* getFooter() const { return footer.get(); }
  const std::vector<WindowClient*>& getClients() const { return clients; }
  // The first client of the type; null when there is none.
  template <typename T>
  T* findClient() const {
    for (WindowClient* client : clients)
      if (auto* found = dynamic_cast<T*>(client)) return found;
    return nullptr;
  }

  HWND window = nullptr;
  std::wstring title = L"Tavren Montax2";
  std::int32_t layoutWidth = 0;
  std::int32_t layoutHeight = 0;
  std::vector<WindowClient*> clients;
  std::vector<WindowClient*> splitterSet;
  bool splitterHorizontal = false;
  float splitterPosition = 0;
  std::unique_ptr<WindowFooter> footer;

  // "Window": the restored placement and the maximised state.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 1280;
  std::int32_t h = 720;
  std::int32_t zoom = 0;

 private:
  // Whether the main ini file held the window's place or size at start.
  bool placementStored_ = false;
  // Destroys the window and its class, quietly.
  void release();
  void storePlacement(const Platform::Ui::WINDOWPOS& position);
  // A window without a stored placement (a first start) is made to fit the
  // free area of its screen: the default size may be larger than a small
  // screen, which would hide the footer with an export's progress. A stored
  // placement stays as it was kept.
  void fitToWorkArea();
  // To the area's start (bounding box's left and top) or its end.
  void moveClientToEnd(WindowClient& client, bool last);
  void redrawLayout();
  const WindowMouseService::MouseCursor* sizeCursor() const;
  // Before a shown client hides: the others get back what they lent it.
  void giveBackRoom(WindowClient& client);

  // What the clients visible when a client was shown looked like before
  // room was made and after the layout that followed.
  struct Lender {
    WindowClient* client;
    std::int32_t area;
    std::array<float, 4> before, after;
  };
  struct LentRoom {
    WindowClient* shown;
    std::vector<Lender> lenders;
  };
  std::vector<LentRoom> lentRooms_;

  Window::Rect selfRect_;
  System::Config config_{"Window"};
  System::Config::Int xKey_{config_, "x", &x};
  System::Config::Int yKey_{config_, "y", &y};
  System::Config::Int wKey_{config_, "w", &w};
  System::Config::Int hKey_{config_, "h", &h};
  System::Config::Int zoomKey_{config_, "zoom", &zoom};
  std::vector<Platform::HANDLE> waitHandles_;
  bool classRegistered_ = false;
};

}  // namespace Window
