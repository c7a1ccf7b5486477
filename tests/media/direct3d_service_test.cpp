// Construction of the Direct3D service: its log lines, the warning about
// rasterizer-ordered views (which never blocks), the formats and the
// "Direct3D" section.
#include <gtest/gtest.h>

#include "media/yuv_format.h"
#include "media_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/notice.h"
#include "system/service.h"

namespace MediaTesting {
namespace {

std::vector<std::wstring> g_warnings;

void recordWarning(const std::wstring& text, const std::wstring& caption) {
  g_warnings.push_back(caption + L"|" + text);
}

// Each test starts and stops the service itself; what validation reported
// meanwhile fails that test, and none of it is left for the next one.
class Direct3DService : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& message : MediaGpuTest::takeValidationMessages()) ADD_FAILURE() << "validation: " << message;
  }
};

TEST_F(Direct3DService, ConstructionLogsFeaturesAndFormatsInOrder) {
  g_warnings.clear();
  System::Installer box(System::neighbours().showWarning, &recordWarning);
  TestSupport::LogCapture log;
  MediaGpuTest::startService();
  Media::Direct3DService& service = *Media::Direct3DService::Get();
  box.remove();

  std::vector<std::string> lines;
  for (const auto& entry : log.entries()) {
    if (entry.tag == "Media::Direct3DService::Direct3DService") lines.push_back(entry.type + " " + entry.message);
  }
  Gpu::FeatureOptions features;
  ASSERT_EQ(service.device->checkFeatureSupport(&features), Platform::S_OK);
  const std::string rov = features.rasterizerOrderedViews ? "1" : "0";
  const std::vector<std::string> expected = {
      "INFO D3D feature level : 0x0000b100",
      "INFO D3D ROVsSupported : " + rov,
      std::string("INFO D3D ROVs ordered by : ") +
          (features.orderedViewPath == Gpu::OrderedViewPath::Interlock         ? "fragment shader interlock"
           : features.orderedViewPath == Gpu::OrderedViewPath::SerialisedDraws ? "serialised draws"
                                                                               : "nothing"),
      "INFO D3D DXGI_FORMAT_R8G8B8A8_UNORM Texture2D Supported : 1",
      "INFO D3D DXGI_FORMAT_B8G8R8A8_UNORM Texture2D Supported : 1",
      "INFO D3D DXGI_FORMAT_A8_UNORM Texture2D Supported : 1",
      "INFO D3D DXGI_FORMAT_R16G16B16A16_FLOAT Texture2D Supported : 1",
      "INFO D3D DXGI_FORMAT_G8R8_G8B8_UNORM Texture2D Supported : 1",
      "INFO D3D DXGI_FORMAT_R16G16B16A16_UNORM Texture2D Supported : 1",
      "INFO D3D DXGI_FORMAT_R16G16B16A16_SNORM Texture2D Supported : 1",
  };
  EXPECT_EQ(lines, expected);
  if (features.rasterizerOrderedViews) {
    EXPECT_TRUE(g_warnings.empty());
  } else {
    EXPECT_EQ(g_warnings, std::vector<std::wstring>{
                              L"Tavren Montax2|D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります"});
  }
  // The shipped "system.conf": the default formats and the colour tables.
  EXPECT_EQ(service.pixelFormat, Gpu::FORMAT_R16G16B16A16_FLOAT);
  EXPECT_EQ(service.maskFormat, Gpu::FORMAT_A8_UNORM);
  EXPECT_EQ(service.frameSampleDesc.count, 1u);
  EXPECT_EQ(Media::YUVformat::yuvToRgb().entries.size(), 3u);
  EXPECT_EQ(Media::YUVformat::rgbToYuv().entries.size(), 3u);
  EXPECT_EQ(service.multiSampleCount, 8);
  EXPECT_EQ(service.maxAnisotropy, 16);
  EXPECT_EQ(service.highDpiMode, 1);
  EXPECT_EQ(service.outputYUVColorRange, 0);
  EXPECT_EQ(service.currentPixelShader, nullptr);
  EXPECT_EQ(service.currentBlendState, nullptr);
  MediaGpuTest::stopService();
  EXPECT_EQ(Media::Direct3DService::Get(), nullptr);
}

// Without a device that has what the system needs (here: the loader finds
// no driver at all), construction stops with the device's creation error.
TEST_F(Direct3DService, WithoutAFitDeviceConstructionFails) {
  std::string error;
  {
    TestSupport::ScopedEnv drivers("VK_DRIVER_FILES", "/nonexistent/driver.json");
    TestSupport::ScopedEnv olderName("VK_ICD_FILENAMES", "/nonexistent/driver.json");
    error = TestSupport::exceptionText([] { MediaGpuTest::startService(); });
  }
  // The loader's complaints about the missing driver are this failure's.
  MediaGpuTest::takeValidationMessages();
  EXPECT_EQ(error.rfind("D3D11CreateDevice() failed.\n\n[Note]\nHRESULT: 0x887A0004\n", 0), 0u) << error;
  EXPECT_NE(error.find("[Place]\nMedia::Direct3DService::Direct3DService()"), std::string::npos) << error;
  EXPECT_EQ(Media::Direct3DService::Get(), nullptr);
  // The next start finds the device again.
  MediaGpuTest::startService();
  EXPECT_NE(Media::Direct3DService::Get(), nullptr);
  MediaGpuTest::stopService();
}

// "PixelFormat" and "MaskFormat" of "system.conf": absent or empty give the
// defaults, any number is taken as it stands, other text stops start-up.
TEST_F(Direct3DService, FormatsComeFromTheSystemConfiguration) {
  struct Case {
    const char* lines;  // in place of the shipped two
    int pixel, mask;    // -1: construction fails
  };
  const Case cases[] = {
      {"", 10, 65},
      {"PixelFormat=\nMaskFormat=\n", 10, 65},
      {"PixelFormat=28\nMaskFormat=61\n", 28, 61},
      {"PixelFormat=abc\nMaskFormat=65\n", -1, -1},
      {"PixelFormat=10\nMaskFormat=mask\n", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    auto prepare = [&](const std::filesystem::path& install) {
      std::string text = TestSupport::readFile(install / "system.conf");
      for (const char* line : {"PixelFormat=10\n", "MaskFormat=65\n"}) {
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        text.erase(at, std::string(line).size());
      }
      text.insert(text.find("[Config]\n") + 9, c.lines);
      TestSupport::writeFile(install / "system.conf", text);
    };
    if (c.pixel < 0) {
      const std::string error = TestSupport::exceptionText([&] { MediaGpuTest::startService(prepare); });
      EXPECT_EQ(error.rfind("ini file parameter invalid format(int).", 0), 0u) << error;
      EXPECT_EQ(Media::Direct3DService::Get(), nullptr);
      continue;
    }
    MediaGpuTest::startService(prepare);
    EXPECT_EQ(Media::Direct3DService::Get()->pixelFormat, c.pixel);
    EXPECT_EQ(Media::Direct3DService::Get()->maskFormat, c.mask);
    MediaGpuTest::stopService();
  }
}

TEST_F(Direct3DService, WarningWithoutAPresenterIsLogged) {
  TestSupport::LogCapture log;
  System::Notice::showWarning(L"text", L"caption");
  ASSERT_EQ(log.ofType("WARN").size(), 1u);
  EXPECT_EQ(log.ofType("WARN")[0].message, "[caption] text");
}

}  // namespace
}  // namespace MediaTesting
