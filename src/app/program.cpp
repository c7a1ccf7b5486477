// The program's start-up order. Every service is one line at its place.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/display_windows.h"
#include "app/output_ui.h"
#include "app/player_window.h"
#include "app/startup.h"
#include "component/color_setting_component.h"
#include "component/explorer_component.h"
#include "component/log_component.h"
#include "component/object_list_component.h"
#include "component/preview_component.h"
#include "component/scene_list_component.h"
#include "component/setting_component.h"
#include "component/status_component.h"
#include "component/text_setting_component.h"
#include "component/time_setting.h"
#include "dialog/installed_ui.h"
#include "dialog/message_box.h"
#include "cache/cache_service.h"
#include "component/edit_component.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_list.h"
#include "effects/color_filters.h"
#include "effects/transition_services.h"
#include "media/direct2d_service.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "media/neighbours.h"
#include "media/xaudio2_service.h"
#include "menu/main_menus.h"
#include "menu/neighbours.h"
#include "platform/os/error.h"
#include "platform/os/memory.h"
#include "platform/os/neighbours.h"
#include "platform/ui/desktop_metrics.h"
#include "platform/ui/toolkit_language.h"
#include "plugin/input_service.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "plugin/trust_module_service.h"
#include "render/neighbours.h"
#include "render/render_service.h"
#include "resource/resource_service.h"
#include "script/script_service.h"
#include "system/code_budget.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/logger.h"
#include "system/neighbours.h"
#include "system/process.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "window/shortcut_manager.h"
#include "window/window_footer.h"
#include "window/window_mouse.h"
#include "window/window_service.h"

namespace App {
namespace {

// The "ExplorerWindowNum" media explorers, released first to last, so that
// window 0 saves the bookmarks before the others go.
Step explorerWindows() {
  return {"Component::ExplorerComponent", [] {
            using Explorers = std::vector<std::unique_ptr<Component::ExplorerComponent>>;
            auto windows = std::make_shared<Explorers>();
            const std::int32_t count =
                Setting::SettingService::Get()->layoutSection.getValue("ExplorerWindowNum").toInt(1);
            for (std::int32_t n = 0; n < count; ++n) windows->push_back(std::make_unique<Component::ExplorerComponent>(n));
            return Undo([windows] {
              for (std::unique_ptr<Component::ExplorerComponent>& window : *windows) window.reset();
            });
          }};
}

}  // namespace

std::vector<Step> startupSteps(std::int32_t applicationStatus) {
  return {
      holdEarlyErrors(),
      // The application object stands in for the apartment, OLE and the DPI
      // awareness; main creates it, and a failure to create it ends here.
      action("CoInitializeEx",
             [applicationStatus] { System::checkHresult(applicationStatus, "CoInitializeEx", "wWinMain"); }),
      install("desktop metrics", Platform::neighbours().desktopMetrics, &Platform::Ui::queryDesktopMetrics),
      service<Setting::SettingService>("Setting::SettingService"),
      action("MainThreadPriority", [] { System::Process::SetThreadPriority("MainThreadPriority"); }),
      service<System::Logger>("System::Logger"),
      deliverEarlyErrors(),
      install("toolkit language", System::neighbours().toolkitLanguage,
              +[](const std::wstring& language) { Platform::Ui::setToolkitLanguage(language); }),
      service<Translate::TranslateService>("Translate::TranslateService"),
      install("exception box", System::neighbours().showException, &Dialog::showExceptionBox),
      install("error box", System::neighbours().showError, &Dialog::showErrorBox),
      install("warning box", System::neighbours().showWarning, &Dialog::showWarningBox),
      install("information box", System::neighbours().showInformation, &Dialog::showInformationBox),
      install("status note", System::neighbours().showNote, &Dialog::showStatusNote),
      install("trust prompt", Plugin::neighbours().confirmTrust, &Dialog::confirmTrustModule),
      service<Plugin::TrustModuleService>("Plugin::TrustModuleService"),
      service<Media::ImageService>("Media::ImageService"),
      service<Media::Direct2DService>("Media::Direct2DService"),
      service<Media::Direct3DService>("Media::Direct3DService"),
      service<Media::XAudio2Service>("Media::XAudio2Service"),
      service<Resource::ResourceService>("Resource::ResourceService"),
      service<Event::EventService>("Event::EventService"),
      service<Window::ShortcutManager>("Window::ShortcutManager"),
      service<Window::WindowMouseService>("Window::WindowMouseService"),
      service<Window::WindowService>("Window::WindowService"),
      action("Initializing...", [] { Window::WindowService::Get()->getFooter()->setStatus(L"Initializing...", nullptr, 0); }),
      service<Plugin::InputService>("Plugin::InputService"),
      install("file output windows", Plugin::neighbours().outputUi, outputWindowUi()),
      service<Plugin::OutputService>("Plugin::OutputService"),
      service<Plugin::ScriptService>("Plugin::ScriptService"),
      service<Cache::CacheService>("Cache::CacheService"),
      install("built-in effects", Effect::neighbours().builtinEffects, &Effect::builtinEffects),
      service<Effect::EffectService>("Effect::EffectService"),
      install("transition masks", Media::neighbours().transitions, Effect::transitionServices()),
      install("extended colours", Effect::neighbours().colors, Effect::extendedColorServices()),
      service<::Undo::UndoService>("Undo::UndoService"),
      install("edit command dialogs", Edit::neighbours().ui, Dialog::commandDialogs()),
      install("project dialogs", Edit::neighbours().dialogs, Dialog::projectDialogs()),
      service<Edit::EditService>("Edit::EditService"),
      install("player window", Render::neighbours().window, playerWindow()),
      service<Render::RenderService>("Render::RenderService"),
      window<Component::EditComponent>("Component::EditComponent"),
      window<Component::StatusComponent>("Component::StatusComponent"),
      window<Component::SettingComponent>("Component::SettingComponent"),
      window<Component::PreviewEditComponent>("Component::PreviewEditComponent"),
      window<Component::EffectColorSettingComponent>("Component::EffectColorSettingComponent"),
      window<Component::EffectTimeSettingComponent>("Component::EffectTimeSettingComponent"),
      window<Component::EffectTextSettingComponent>("Component::EffectTextSettingComponent"),
      window<Component::SceneListComponent>("Component::SceneListComponent"),
      window<Component::ObjectListComponent>("Component::ObjectListComponent"),
      explorerWindows(),
      window<Component::LogComponent>("Component::LogComponent"),
      install("display menu windows", Menu::neighbours().windows, displayWindows()),
      install("language rebuild", System::neighbours().rebuildUserInterface, &Menu::rebuildUserInterface),
      service<Menu::MainMenus>("Menu::MainMenus"),
      action("Plugin::TrustModuleService::save", [] { Plugin::TrustModuleService::Get()->save(); }),
      action("lay out the windows", [] {
        Window::WindowService* windows = Window::WindowService::Get();
        windows->updateLayout();
        windows->getFooter()->setStatus(L"", nullptr, 0);
      }),
      // What the program holds of its own once started: a memory limit
      // bounds what it holds beyond that.
      action("resident base", [] { Platform::setResidentBase(); }),
      action("application ready", [] { Event::EventService::Get()->onApplicationReady(); }),
  };
}

Frame programFrame(std::int32_t applicationStatus) {
  Frame frame;
  frame.messageLoop = &Window::WindowService::processMessage;
  frame.applicationException = [](const std::exception& e) {
    if (Edit::EditService* edit = Edit::EditService::Get()) {
      edit->applicationException(e);
    } else {
      reportException(e.what());
    }
  };
  frame.beforeRelease = [] {
    if (Cache::CacheService* caches = Cache::CacheService::Get()) caches->waveformCache.stop();
    if (Event::EventService* events = Event::EventService::Get()) events->onApplicationExit();
    if (Render::RenderService* render = Render::RenderService::Get()) {
      render->moviePlayer.stop(false);
      // What is being drawn is of no use now: it gives way, rather than
      // keep the closed window's program for the rest of a long frame.
      System::CodeBudget::interruptAll();
      render->videoWorker.getRequestThread().stop();
      render->videoWorker.getObjectThread().stop();
      render->audioWorker.getRequestThread().stop();
      render->audioWorker.getObjectThread().stop();
    }
  };
  // Start-up has unwound its installations by now: the box is shown
  // directly, without owner.
  frame.showException = [](const std::string& text) { Dialog::showExceptionText(text); };
  frame.showProblem = [](const std::string& text) { Dialog::showError("%s", text.c_str()); };
  if (Platform::failed(applicationStatus)) frame.showException = frame.showProblem = &reportException;
  return frame;
}

}  // namespace App
