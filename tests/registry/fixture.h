#pragma once
// A registry built on a temporary installation, with its error boxes
// recorded instead of shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "effect/effect_service.h"
#include "support/test_support.h"
#include "system/ini_file.h"
#include "system/installer.h"
#include "system/service.h"

namespace RegistryTest {

class RegistryFixture : public ::testing::Test {
 protected:
  RegistryFixture();
  ~RegistryFixture() override;

  // Builds the registry from a built-in list (the real one by default).
  Effect::EffectService& build();
  Effect::EffectService& build(std::span<const Effect::BuiltinEffect> list);
  // Releases the registry, then the main ini document, which is saved.
  void releaseAll();

  static void write(const std::filesystem::path& path, const std::string& text);
  // The recorded error boxes, taken.
  std::vector<std::wstring> takeBoxes();

  TestSupport::FolderVariables folders_;
  std::optional<System::ServiceReference<System::IniFile>> mainIni_;
  std::optional<System::ServiceReference<Effect::EffectService>> registry_;

 private:
  System::Installer installed_;
};

}  // namespace RegistryTest
