// Drawing with Direct3D's conventions: clip space, pixel centres, winding,
// one-channel alpha targets, unordered-access views beside a target, and
// varyings matched by semantic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gpu_fixture.h"
#include "platform/gpu/half.h"

namespace GpuTesting {
namespace {

using Platform::E_INVALIDARG;
using Platform::S_OK;

struct Vertex {
  float x, y, z;
  float u, v;
  float r, g, b, a;
};

// Declares its outputs in another order than the pixel shaders read them.
constexpr const char* kVertexShader = R"(
struct VSOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; float4 color : COLOR0; };
VSOut main(float3 pos : POSITION, float2 uv : TEXCOORD0, float4 color : COLOR0) {
  VSOut o;
  o.pos = float4(pos, 1);
  o.uv = uv;
  o.color = color;
  return o;
}
)";

constexpr const char* kColorShader =
    "float4 main(float4 pos : SV_Position, float4 color : COLOR0) : SV_Target { return color; }";

class Drawing : public GpuTest {
 protected:
  void SetUp() override {
    vs_ = vertexShader(kVertexShader);
    const std::vector<std::uint32_t> code = compile(kVertexShader, "vs_5_0");
    const InputElementDesc elements[] = {
        {"POSITION", 0, FORMAT_R32G32B32_FLOAT},
        {"TEXCOORD", 0, FORMAT_R32G32_FLOAT},
        {"COLOR", 0, FORMAT_R32G32B32A32_FLOAT},
    };
    ASSERT_EQ(device().createInputLayout(elements, 3, code.data(), code.size() * 4, &layout_), S_OK);
    // The quads below run counter-clockwise, as the shared full-target quads do.
    RasterizerDesc desc;
    desc.cullMode = CullMode::None;
    std::shared_ptr<RasterizerState> twoSided;
    ASSERT_EQ(device().createRasterizerState(desc, &twoSided), S_OK);
    context().rsSetState(twoSided);
  }

  void TearDown() override {
    context().omSetRenderTargets(0, nullptr);
    context().psSetShaderResources(0, 2, nullptr);
    context().rsSetState(nullptr);
    context().omSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    GpuTest::TearDown();
  }

  static std::vector<std::uint32_t> compile(const std::string& source, const std::string& profile) {
    std::vector<std::uint32_t> code;
    std::string messages;
    EXPECT_EQ(compileShader(source, "draw.hlsl", "main", profile, COMPILE_WARNINGS_ARE_ERRORS, &code, &messages), S_OK)
        << messages;
    return code;
  }
  static std::shared_ptr<VertexShader> vertexShader(const std::string& source) {
    const auto code = compile(source, "vs_5_0");
    std::shared_ptr<VertexShader> shader;
    EXPECT_EQ(device().createVertexShader(code.data(), code.size() * 4, &shader), S_OK);
    return shader;
  }
  static std::shared_ptr<PixelShader> pixelShader(const std::string& source) {
    const auto code = compile(source, "ps_5_0");
    std::shared_ptr<PixelShader> shader;
    EXPECT_EQ(device().createPixelShader(code.data(), code.size() * 4, &shader), S_OK);
    return shader;
  }

  // Draws the vertices into the view with the pixel shader.
  void draw(const std::shared_ptr<RenderTargetView>& target, const std::vector<Vertex>& vertices,
            const std::shared_ptr<PixelShader>& ps, PrimitiveTopology topology = PrimitiveTopology::TriangleList) {
    BufferDesc desc;
    desc.byteWidth = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
    desc.bindFlags = BIND_VERTEX_BUFFER;
    SubresourceData data{vertices.data(), 0, 0};
    std::shared_ptr<Buffer> buffer;
    ASSERT_EQ(device().createBuffer(desc, &data, &buffer), S_OK);
    const std::uint32_t stride = sizeof(Vertex);
    const std::uint32_t offset = 0;
    const auto& size = target->texture()->desc();
    const Viewport viewport{0, 0, static_cast<float>(size.width), static_cast<float>(size.height), 0, 1};
    context().iaSetInputLayout(layout_);
    context().iaSetPrimitiveTopology(topology);
    context().iaSetVertexBuffers(0, 1, &buffer, &stride, &offset);
    context().vsSetShader(vs_);
    context().psSetShader(ps);
    context().rsSetViewports(1, &viewport);
    context().omSetRenderTargets(1, &target);
    context().draw(static_cast<std::uint32_t>(vertices.size()), 0);
  }

  // A cleared target.
  static std::shared_ptr<Texture2D> cleared(Format format, std::uint32_t width, std::uint32_t height) {
    auto made = texture(format, width, height, BIND_RENDER_TARGET | BIND_SHADER_RESOURCE);
    const float zero[4] = {};
    context().clearRenderTargetView(*rtv(made), zero);
    return made;
  }

  static std::shared_ptr<RenderTargetView> rtv(const std::shared_ptr<Texture2D>& texture) {
    std::shared_ptr<RenderTargetView> view;
    EXPECT_EQ(device().createRenderTargetView(texture, &view), S_OK);
    return view;
  }

  // Pixels of a working-format image as floats, four per pixel.
  static std::vector<float> pixels(Texture2D& texture) {
    const auto bytes = readBack(texture);
    std::vector<float> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::uint16_t half;
      std::memcpy(&half, bytes.data() + i * 2, 2);
      out[i] = fromHalf(half);
    }
    return out;
  }

  static std::vector<Vertex> quad(float r, float g, float b, float a) {
    return {{-1, -1, 0, 0, 1, r, g, b, a}, {1, -1, 0, 1, 1, r, g, b, a},
            {-1, 1, 0, 0, 0, r, g, b, a},  {1, 1, 0, 1, 0, r, g, b, a}};
  }

  std::shared_ptr<VertexShader> vs_;
  std::shared_ptr<InputLayout> layout_;
};

TEST_F(Drawing, ClipSpaceYPointsUpAndRowZeroIsTheTop) {
  auto target = cleared(FORMAT_R16G16B16A16_FLOAT, 8, 8);
  // The upper half of clip space (y from 0 to 1).
  const std::vector<Vertex> upper = {{-1, 0, 0, 0, 0, 1, 0, 0, 1}, {-1, 1, 0, 0, 0, 1, 0, 0, 1},
                                     {1, 0, 0, 0, 0, 1, 0, 0, 1},  {1, 1, 0, 0, 0, 1, 0, 0, 1}};
  draw(rtv(target), upper, pixelShader(kColorShader), PrimitiveTopology::TriangleStrip);
  const auto p = pixels(*target);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(p[(y * 8 + x) * 4], y < 4 ? 1.0f : 0.0f) << x << "," << y;
      EXPECT_EQ(p[(y * 8 + x) * 4 + 3], y < 4 ? 1.0f : 0.0f) << x << "," << y;
    }
  }
}

TEST_F(Drawing, PixelCentresLieAtHalves) {
  auto target = cleared(FORMAT_R16G16B16A16_FLOAT, 8, 6);
  draw(rtv(target), quad(0, 0, 0, 0),
       pixelShader("float4 main(float4 pos : SV_Position) : SV_Target { return float4(pos.xy, 0, 1); }"),
       PrimitiveTopology::TriangleStrip);
  const auto p = pixels(*target);
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(p[(y * 8 + x) * 4], x + 0.5f);
      EXPECT_EQ(p[(y * 8 + x) * 4 + 1], y + 0.5f);
    }
  }
}

TEST_F(Drawing, TextureCoordinatesMapTheTopRowToTheTop) {
  std::vector<std::uint16_t> texels(4 * 4 * 4);
  for (std::uint32_t i = 0; i < 16; ++i) {
    texels[i * 4] = toHalf(static_cast<float>(i));
    texels[i * 4 + 3] = toHalf(1);
  }
  auto source = texture(FORMAT_R16G16B16A16_FLOAT, 4, 4, BIND_SHADER_RESOURCE, texels.data());
  auto target = cleared(FORMAT_R16G16B16A16_FLOAT, 4, 4);
  auto view = srv(source);
  context().psSetShaderResources(0, 1, &view);
  draw(rtv(target), quad(0, 0, 0, 0),
       pixelShader("Texture2D t : register(t0); SamplerState s : register(s0);\n"
                   "float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target "
                   "{ return t.Sample(s, uv); }"),
       PrimitiveTopology::TriangleStrip);
  const auto p = pixels(*target);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(p[i * 4], static_cast<float>(i));
}

TEST_F(Drawing, FrontFacesRunClockwiseOnTheTarget) {
  // Bottom left, top left, bottom right: clockwise as seen on the target.
  const std::vector<Vertex> clockwise = {{-1, -1, 0, 0, 0, 1, 1, 1, 1}, {-1, 1, 0, 0, 0, 1, 1, 1, 1},
                                         {1, -1, 0, 0, 0, 1, 1, 1, 1}};
  const std::vector<Vertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    CullMode cull;
    bool frontCounterClockwise;
    bool clockwiseDrawn;
    bool counterDrawn;
  };
  const Case cases[] = {{CullMode::Back, false, true, false},
                        {CullMode::Front, false, false, true},
                        {CullMode::Back, true, false, true},
                        {CullMode::None, false, true, true}};
  auto ps = pixelShader(kColorShader);
  for (const Case& c : cases) {
    RasterizerDesc desc;
    desc.cullMode = c.cull;
    desc.frontCounterClockwise = c.frontCounterClockwise;
    std::shared_ptr<RasterizerState> state;
    ASSERT_EQ(device().createRasterizerState(desc, &state), S_OK);
    context().rsSetState(state);
    for (const auto* vertices : {&clockwise, &counter}) {
      auto target = cleared(FORMAT_R16G16B16A16_FLOAT, 4, 4);
      draw(rtv(target), *vertices, ps);
      const bool expected = vertices == &clockwise ? c.clockwiseDrawn : c.counterDrawn;
      EXPECT_EQ(pixels(*target)[(3 * 4 + 0) * 4], expected ? 1.0f : 0.0f)
          << static_cast<int>(c.cull) << c.frontCounterClockwise << (vertices == &clockwise);
    }
  }
}

TEST_F(Drawing, WireframeDrawsTheEdgesOnly) {
  RasterizerDesc desc;
  desc.fillMode = FillMode::Wireframe;
  desc.cullMode = CullMode::None;
  std::shared_ptr<RasterizerState> state;
  FeatureOptions features;
  ASSERT_EQ(device().checkFeatureSupport(&features), S_OK);
  if (!features.wireframe) {
    EXPECT_EQ(device().createRasterizerState(desc, &state), E_INVALIDARG);
    GTEST_SKIP() << "the device has no wireframe mode";
  }
  ASSERT_EQ(device().createRasterizerState(desc, &state), S_OK);
  context().rsSetState(state);
  auto target = cleared(FORMAT_R16G16B16A16_FLOAT, 16, 16);
  // A triangle inside the target with its corners on pixel centres.
  auto at = [](float px, float py) { return Vertex{px / 8 - 1, 1 - py / 8, 0, 0, 0, 1, 1, 1, 1}; };
  draw(rtv(target), {at(2.5f, 2.5f), at(13.5f, 2.5f), at(2.5f, 13.5f)}, pixelShader(kColorShader));
  const auto p = pixels(*target);
  auto lit = [&](int x, int y) { return p[(y * 16 + x) * 4 + 3] > 0; };
  EXPECT_TRUE(lit(2, 2));
  EXPECT_TRUE(lit(8, 2));
  EXPECT_TRUE(lit(2, 8));
  EXPECT_FALSE(lit(5, 5));  // inside
  EXPECT_FALSE(lit(12, 12));  // outside
}

TEST_F(Drawing, MaskTargetsTakeTheAlpha) {
  auto mask = cleared(FORMAT_A8_UNORM, 4, 4);
  auto view = rtv(mask);
  const float half[4] = {0, 0, 0, 0.5f};
  context().clearRenderTargetView(*view, half);
  BlendDesc desc;
  desc.renderTarget[0] = {true, Blend::One, Blend::InvSrcAlpha, BlendOp::Add,
                          Blend::One, Blend::InvSrcAlpha, BlendOp::Add, COLOR_WRITE_ENABLE_ALL};
  std::shared_ptr<BlendState> over;
  ASSERT_EQ(device().createBlendState(desc, &over), S_OK);
  context().omSetBlendState(over, nullptr, 0xFFFFFFFF);
  draw(view, quad(0.1f, 0.2f, 0.3f, 0.8f), pixelShader(kColorShader), PrimitiveTopology::TriangleStrip);
  // 0.8 + 0.5 (1 - 0.8)
  for (std::uint8_t a : readBack(*mask)) EXPECT_NEAR(a, 0.9 * 255, 1.0);

  context().omSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
  draw(view, quad(0.9f, 0.9f, 0.9f, 0.25f), pixelShader(kColorShader), PrimitiveTopology::TriangleStrip);
  for (std::uint8_t a : readBack(*mask)) EXPECT_NEAR(a, 0.25 * 255, 1.0);
}

TEST_F(Drawing, PixelShadersWriteUnorderedAccessViewsBesideTheTarget) {
  auto target = cleared(FORMAT_R16G16B16A16_FLOAT, 4, 4);
  auto depth = texture(FORMAT_R32_FLOAT, 4, 4, BIND_UNORDERED_ACCESS | BIND_SHADER_RESOURCE);
  auto normals = texture(FORMAT_R16G16B16A16_FLOAT, 4, 4, BIND_UNORDERED_ACCESS | BIND_SHADER_RESOURCE);
  auto ps = pixelShader(R"(
RWTexture2D<float> depth : register(u1);
RWTexture2D<float4> normals : register(u3);
float4 main(float4 pos : SV_Position, float4 color : COLOR0) : SV_Target {
  depth[uint2(pos.xy)] = pos.x * 10 + pos.y;
  normals[uint2(pos.xy)] = float4(0, 0, 1, color.a);
  return color;
})");
  const std::shared_ptr<UnorderedAccessView> uavs[] = {uav(depth), nullptr, uav(normals)};
  auto view = rtv(target);
  draw(view, quad(0, 1, 0, 1), ps, PrimitiveTopology::TriangleStrip);  // binds the target alone
  context().omSetRenderTargetsAndUnorderedAccessViews(1, &view, 1, 3, uavs);
  context().draw(4, 0);
  context().omSetRenderTargets(0, nullptr);
  std::shared_ptr<UnorderedAccessView> left[3];
  context().omGetUnorderedAccessViews(1, 3, left);
  EXPECT_FALSE(left[0] || left[2]);

  const auto colour = pixels(*target);
  const auto n = pixels(*normals);
  const auto d = readBack(*depth);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint32_t i = y * 4 + x;
      EXPECT_EQ(colour[i * 4 + 1], 1.0f);
      EXPECT_EQ(n[i * 4 + 2], 1.0f);
      float value;
      std::memcpy(&value, d.data() + i * 4, 4);
      EXPECT_EQ(value, (x + 0.5f) * 10 + y + 0.5f);
    }
  }
}

// Whatever way the device rounds its own conversions, a value stored as
// half floats (by a target without blending, a pixel shader's storage
// image, a compute shader's) is the nearest half, ties to even: passes
// chained hundreds of times must not drift.
TEST_F(Drawing, HalfFloatStoresHoldTheNearestHalf) {
  constexpr float kUlp = 1.0f / 1024;  // of a half between 1 and 2
  const float values[4][4] = {
      {1 + 0.375f * kUlp, 1 + 0.625f * kUlp, 1 + 0.5f * kUlp, 1 + 1.5f * kUlp},
      {-(1 + 0.625f * kUlp), 0.2f, 1.0f / 3, 1000.8f},
      {65504, 3e-4f, -0.7f, 0.05f},
      {INFINITY, -INFINITY, NAN, 0},
  };
  auto buffer = constants(values, sizeof values);
  const auto expectNearest = [&](const std::vector<std::uint8_t>& bytes, const char* what) {
    SCOPED_TRACE(what);
    for (int i = 0; i < 16; ++i) {
      std::uint16_t stored;
      std::memcpy(&stored, bytes.data() + i * 2, 2);
      const float value = values[i / 4][i % 4];
      if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(fromHalf(stored)));
      } else {
        EXPECT_EQ(stored, Platform::Gpu::halfFromFloat(value)) << value << " stored as " << fromHalf(stored);
      }
    }
  };

  auto target = cleared(FORMAT_R16G16B16A16_FLOAT, 4, 1);
  auto image = texture(FORMAT_R16G16B16A16_FLOAT, 4, 1, BIND_UNORDERED_ACCESS | BIND_SHADER_RESOURCE);
  auto view = rtv(target);
  const std::shared_ptr<UnorderedAccessView> images[] = {uav(image)};
  context().psSetConstantBuffers(0, 1, &buffer);
  draw(view, quad(0, 0, 0, 0), pixelShader(R"(
cbuffer Values : register(b0) { float4 values[4]; };
RWTexture2D<float4> image : register(u1);
float4 main(float4 pos : SV_Position) : SV_Target {
  image[uint2(pos.xy)] = values[uint(pos.x)];
  return values[uint(pos.x)];
})"), PrimitiveTopology::TriangleStrip);
  context().omSetRenderTargetsAndUnorderedAccessViews(1, &view, 1, 1, images);
  context().draw(4, 0);
  context().omSetRenderTargets(0, nullptr);
  expectNearest(readBack(*target), "target");
  expectNearest(readBack(*image), "pixel shader's image");

  auto written = texture(FORMAT_R16G16B16A16_FLOAT, 4, 1, BIND_UNORDERED_ACCESS | BIND_SHADER_RESOURCE);
  const auto output = uav(written);
  context().csSetShader(computeShader(R"(
cbuffer Values : register(b0) { float4 values[4]; };
RWTexture2D<float4> image : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { image[id.xy] = values[id.x]; })"));
  context().csSetConstantBuffers(0, 1, &buffer);
  context().csSetUnorderedAccessViews(0, 1, &output);
  context().dispatch(4, 1, 1);
  context().csSetUnorderedAccessViews(0, 1, nullptr);
  expectNearest(readBack(*written), "compute shader's image");
}

TEST_F(Drawing, InputLayoutsFollowTheShadersSignature) {
  const auto code = compile(kVertexShader, "vs_5_0");
  std::shared_ptr<InputLayout> layout;
  const InputElementDesc missing[] = {{"POSITION", 0, FORMAT_R32G32B32_FLOAT}, {"COLOR", 0, FORMAT_R32G32B32A32_FLOAT}};
  EXPECT_EQ(device().createInputLayout(missing, 2, code.data(), code.size() * 4, &layout), E_INVALIDARG);
  const InputElementDesc wrongType[] = {{"position", 0, FORMAT_R32G32B32_SINT},
                                        {"texcoord", 0, FORMAT_R32G32_FLOAT},
                                        {"color", 0, FORMAT_R32G32B32A32_FLOAT}};
  EXPECT_EQ(device().createInputLayout(wrongType, 3, code.data(), code.size() * 4, &layout), E_INVALIDARG);
  const InputElementDesc unknownFormat[] = {{"POSITION", 0, FORMAT_R16G16B16A16_FLOAT},
                                            {"TEXCOORD", 0, FORMAT_R32G32_FLOAT},
                                            {"COLOR", 0, FORMAT_R32G32B32A32_FLOAT}};
  EXPECT_EQ(device().createInputLayout(unknownFormat, 3, code.data(), code.size() * 4, &layout), E_INVALIDARG);
  // Names compare without regard to case; an extra element is fine.
  const InputElementDesc lower[] = {{"position", 0, FORMAT_R32G32B32_FLOAT},
                                    {"texcoord", 0, FORMAT_R32G32_FLOAT},
                                    {"color", 0, FORMAT_R32G32B32A32_FLOAT},
                                    {"NORMAL", 0, FORMAT_R32G32B32_FLOAT}};
  EXPECT_EQ(device().createInputLayout(lower, 4, code.data(), code.size() * 4, &layout), S_OK);
  EXPECT_TRUE(layout);
}

}  // namespace
}  // namespace GpuTesting
