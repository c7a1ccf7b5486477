#pragma once
// Whole frames of scenes whose objects run scripts: the scripts are files of
// a temporary script folder, trusted in the module list and registered by
// the registry's scan, run by the real script service and drawn by the
// render service's video worker on the software device. A script file is
// written in the language of the test unless it names its own.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "media_fixture.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "script/script_service.h"
#include "support/edit_services.h"
#include "support/test_support.h"

namespace ScriptTest {

class ScriptFrameTest : public MediaTesting::MediaGpuTest, public ::testing::WithParamInterface<const char*> {
 protected:
  using Files = std::vector<std::pair<std::string, std::string>>;

  // Writes the files (file name, source, the name maybe in a folder; a C
  // module ending in ".so" is copied as it is and left out of the trust
  // list) and starts the services on a square scene of the size, 30 frames
  // and 48000 samples a second.
  void start(const Files& files, std::int32_t size = 32);
  void TearDown() override;

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Render::RenderService& render() { return *Render::RenderService::Get(); }
  const std::filesystem::path& scriptFolder() const { return scriptFolder_; }

  // An object of the registered effect on the frames of the layer, with its
  // default output.
  std::shared_ptr<Edit::Object> addObject(const std::wstring& name, std::int32_t layer, std::int32_t start = 0,
                                          std::int32_t end = 99);
  // Appends a registered filter to the object's chain.
  Effect::EffectBase& addFilter(Edit::Object& object, const std::wstring& name);

  // Every pixel of a frame, as RGBA floats, and one pixel of those.
  std::vector<float> renderFrame(std::int32_t frame = 0);
  std::array<float, 4> at(const std::vector<float>& pixels, std::int32_t x, std::int32_t y) const;

  TestSupport::LogCapture log_;
  std::int32_t size_ = 0;

 private:
  std::optional<TestSupport::FolderVariables> folders_;
  std::filesystem::path scriptFolder_;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust_;
  std::optional<System::ServiceReference<Plugin::InputService>> input_;
  std::optional<System::ServiceReference<Plugin::ScriptService>> scripts_;
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Cache::CacheService>> caches_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

// Four floats compared with a tolerance that half floats keep.
void expectColor(const std::array<float, 4>& actual, const std::array<float, 4>& expected, const char* what = "");

}  // namespace ScriptTest
