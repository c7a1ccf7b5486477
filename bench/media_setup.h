#pragma once
// The Direct3D service as start-up makes it: the shipped configuration files
// in a temporary install folder, the setting service (formats and colour
// tables), then the device. And what the drawing services share on it, as
// start-up makes it: translation, events and the shared pipeline lists.
#include <filesystem>

#include "media/direct3d_service.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "support/test_support.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/translate_service.h"

struct MediaSetup {
  MediaSetup() {
    for (const char* name : {"system.conf", "style.conf", "effect.conf"}) {
      std::filesystem::copy_file(std::filesystem::path(TAVREN_DATA_DIR) / name, folders.install() / name);
    }
    System::acquire<Setting::SettingService>();
    System::acquire<Media::Direct3DService>();
  }
  TestSupport::FolderVariables folders;
};

struct DrawingSetup {
  DrawingSetup() {
    installed.install(Media::neighbours().shared, Media::SharedResources{&shaders, &samplers, &blends, &rasterizers});
  }

  // First: the members below need the device.
  MediaSetup service;
  System::ServiceReference<Translate::TranslateService> translate;
  System::ServiceReference<Event::EventService> events;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  // Also the installs of whatever derives from this.
  System::Installer installed;
};
