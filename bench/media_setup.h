#pragma once
// The Direct3D service as start-up makes it: the shipped configuration files
// in a temporary install folder, the setting service (formats and colour
// tables), then the device.
#include <filesystem>

#include "media/direct3d_service.h"
#include "support/test_support.h"
#include "system/service.h"
#include "system/setting_service.h"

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
