#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gpu_fixture.h"
#include "testShaders.h"

namespace GpuTesting {
namespace {

class Compute : public GpuTest {
 protected:
  static std::vector<float> floats(Texture2D& texture) {
    const auto bytes = readBack(texture);
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
  }
  static std::vector<float> halves(Texture2D& texture) {
    const auto bytes = readBack(texture);
    std::vector<float> values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::uint16_t half;
      std::memcpy(&half, &bytes[i * 2], 2);
      values[i] = fromHalf(half);
    }
    return values;
  }
  static std::shared_ptr<Texture2D> filled(Format format, std::uint32_t width, std::uint32_t height, float value) {
    std::vector<float> values(std::size_t{width} * height, value);
    return texture(format, width, height, BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS, values.data(), width * 4);
  }
};

TEST_F(Compute, RunTimeShaderResultIsReadBackExactly) {
  auto shader = computeShader(R"(
cbuffer Constants : register(b0) {
  float gain;    // byte 0
  float2 shift;  // byte 4
  float3 tint;   // byte 16: a float3 does not fit in the rest of the first register
  float bias;    // byte 28
};
Texture2D<float4> source : register(t0);
SamplerState unbound : register(s0);  // reads with linear filtering, clamped
RWTexture2D<float4> colour : register(u0);
RWTexture2D<float> depth : register(u1);
RWTexture2D<float> mask : register(u2);

[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
  float4 c = source.SampleLevel(unbound, (id.xy + 0.5) / float2(16, 8), 0);  // texel centres
  colour[id.xy] = float4(c.rgb * gain * tint + float3(shift, bias), c.a);
  depth[id.xy] = id.x * 16 + id.y + shift.y;
  mask[id.xy] = c.a;
}
)");
  ASSERT_TRUE(shader);
  constexpr std::uint32_t kWidth = 16;
  constexpr std::uint32_t kHeight = 8;
  std::vector<std::uint16_t> pixels;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      for (float v : {x / 4.0f, y / 4.0f, 0.5f, (x + y) % 2 ? 1.0f : 0.0f}) pixels.push_back(toHalf(v));
    }
  }
  auto source = texture(FORMAT_R16G16B16A16_FLOAT, kWidth, kHeight, BIND_SHADER_RESOURCE, pixels.data());
  const std::uint32_t both = BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS;
  auto colour = texture(FORMAT_R16G16B16A16_FLOAT, kWidth, kHeight, both);
  auto depth = texture(FORMAT_R32_FLOAT, kWidth, kHeight, both);
  auto mask = texture(FORMAT_A8_UNORM, kWidth, kHeight, both);
  const float constantData[8] = {2.0f, 0.25f, -1.0f, 99.0f, 1.0f, 0.5f, 4.0f, 0.125f};
  auto buffer = constants(constantData, sizeof constantData);

  std::shared_ptr<UnorderedAccessView> outputs[] = {uav(colour), uav(depth), uav(mask)};
  auto input = srv(source);
  context().csSetShader(shader);
  context().csSetShaderResources(0, 1, &input);
  context().csSetUnorderedAccessViews(0, 3, outputs);
  context().csSetConstantBuffers(0, 1, &buffer);
  context().dispatch(kWidth, kHeight, 1);
  context().csSetUnorderedAccessViews(0, 3, nullptr);

  const auto colours = halves(*colour);
  const auto depths = floats(*depth);
  const auto masks = readBack(*mask);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::size_t i = y * kWidth + x;
      const float alpha = (x + y) % 2 ? 1.0f : 0.0f;
      const float expected[4] = {x / 4.0f * 2 + 0.25f, y / 4.0f * 2 * 0.5f - 1, 0.5f * 2 * 4 + 0.125f, alpha};
      for (int c = 0; c < 4; ++c) EXPECT_EQ(colours[i * 4 + c], expected[c]) << x << "," << y << "," << c;
      EXPECT_EQ(depths[i], x * 16.0f + y - 1);
      EXPECT_EQ(masks[i], alpha ? 255 : 0);
    }
  }
}

TEST_F(Compute, EachDispatchSeesEveryEarlierCall) {
  auto shader = computeShader(kAddShader);
  auto a = filled(FORMAT_R32_FLOAT, 4, 3, 1.0f);
  auto b = filled(FORMAT_R32_FLOAT, 4, 3, 0.0f);
  auto c = filled(FORMAT_R32_FLOAT, 4, 3, 0.0f);
  float add[4] = {10.0f};
  auto buffer = constants(add, 16);
  context().csSetShader(shader);
  context().csSetConstantBuffers(0, 1, &buffer);
  auto run = [&](const std::shared_ptr<Texture2D>& from, const std::shared_ptr<Texture2D>& to) {
    auto input = srv(from);
    auto output = uav(to);
    context().csSetShaderResources(0, 1, &input);
    context().csSetUnorderedAccessViews(0, 1, &output);
    context().dispatch(4, 3, 1);
  };
  run(a, b);  // b = 1 + 10
  add[0] = 100.0f;
  context().updateSubresource(*buffer, nullptr, add, 0, 0);
  run(b, c);  // c = 11 + 100, reading what the first dispatch wrote
  add[0] = 1000.0f;
  context().updateSubresource(*buffer, nullptr, add, 0, 0);
  run(c, a);  // a = 111 + 1000, overwriting what the first dispatch read
  context().csSetUnorderedAccessViews(0, 1, nullptr);
  EXPECT_EQ(floats(*a), std::vector<float>(12, 1111.0f));
  EXPECT_EQ(floats(*b), std::vector<float>(12, 11.0f));
  EXPECT_EQ(floats(*c), std::vector<float>(12, 111.0f));
}

TEST_F(Compute, UnboundInputsAndTexturesAlsoWrittenReadZero) {
  auto shader = computeShader(kAddShader);
  auto image = filled(FORMAT_R32_FLOAT, 3, 2, 5.0f);
  auto input = srv(image);
  auto output = uav(image);
  context().csSetShader(shader);
  context().csSetUnorderedAccessViews(0, 1, &output);
  context().dispatch(3, 2, 1);  // nothing at t0 or b0
  EXPECT_EQ(floats(*image), std::vector<float>(6, 0.0f));

  context().updateSubresource(*image, nullptr, std::vector<float>(6, 5.0f).data(), 12, 0);
  context().csSetShaderResources(0, 1, &input);
  context().dispatch(3, 2, 1);  // the texture is both the input and the output
  context().csSetShaderResources(0, 1, nullptr);
  context().csSetUnorderedAccessViews(0, 1, nullptr);
  EXPECT_EQ(floats(*image), std::vector<float>(6, 0.0f));
}

TEST_F(Compute, BuiltInShaderRuns) {
  const Platform::Gpu::EmbeddedShader* embedded = testShaders("fill_pattern");
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(embedded->stage, ShaderStage::Compute);
  EXPECT_EQ(testShaders("missing"), nullptr);
  std::shared_ptr<ComputeShader> shader;
  ASSERT_EQ(device().createComputeShader(embedded->code, embedded->size, &shader), Platform::S_OK);

  std::vector<std::uint16_t> pixels;
  for (int i = 0; i < 6; ++i) {
    for (float v : {static_cast<float>(i), 0.0f, 0.0f, 0.5f}) pixels.push_back(toHalf(v));
  }
  auto source = texture(FORMAT_R16G16B16A16_FLOAT, 3, 2, BIND_SHADER_RESOURCE, pixels.data());
  auto target = texture(FORMAT_R16G16B16A16_FLOAT, 3, 2, BIND_UNORDERED_ACCESS);
  const float constantData[4] = {3.0f, 0.5f, 0.25f, 0.0f};  // scale, then offset at byte 4
  auto buffer = constants(constantData, 16);
  auto input = srv(source);
  auto output = uav(target);
  context().csSetShader(shader);
  context().csSetShaderResources(0, 1, &input);
  context().csSetUnorderedAccessViews(0, 1, &output);
  context().csSetConstantBuffers(0, 1, &buffer);
  context().dispatch(3, 2, 1);
  const auto values = halves(*target);
  for (std::uint32_t i = 0; i < 6; ++i) {
    const float expected[4] = {i * 3.0f + 0.5f, static_cast<float>(i % 3), static_cast<float>(i / 3), 0.75f};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(values[i * 4 + c], expected[c]) << i << "," << c;
  }
}

TEST_F(Compute, ShadersReadEachFormatWithItsMeaning) {
  auto shader = computeShader(R"(
Texture2D<float4> input : register(t0);
RWTexture2D<float4> output : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { output[id.xy] = input.Load(int3(id.xy, 0)); }
)");
  struct Case {
    Format format;
    std::vector<std::uint8_t> bytes;  // two pixels
    float expected[8];
  };
  const Case cases[] = {
      {FORMAT_A8_UNORM, {255, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {FORMAT_B8G8R8A8_UNORM, {255, 0, 0, 0, 0, 255, 255, 255}, {0, 0, 1, 0, 1, 1, 0, 1}},
      {FORMAT_B8G8R8X8_UNORM, {0, 0, 255, 0, 255, 255, 0, 0}, {1, 0, 0, 1, 0, 1, 1, 1}},
      {FORMAT_G8R8_G8B8_UNORM, {255, 0, 0, 255}, {0, 1, 1, 1, 0, 0, 1, 1}},  // Y0 U Y1 V -> (U, Y, V, 1)
  };
  auto target = texture(FORMAT_R16G16B16A16_FLOAT, 2, 1, BIND_UNORDERED_ACCESS);
  auto output = uav(target);
  context().csSetShader(shader);
  context().csSetUnorderedAccessViews(0, 1, &output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto input = srv(texture(c.format, 2, 1, BIND_SHADER_RESOURCE, c.bytes.data()));
    context().csSetShaderResources(0, 1, &input);
    context().dispatch(2, 1, 1);
    EXPECT_EQ(halves(*target), std::vector<float>(c.expected, c.expected + 8));
  }
}

// Buffers are read through a 272-byte constant buffer, the largest the
// effects use.
TEST_F(Compute, BufferContentsFollowUpdatesCopiesAndMaps) {
  auto shader = computeShader(R"(
cbuffer Constants : register(b0) { float4 rows[17]; };
RWTexture2D<float> output : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { output[id.xy] = rows[id.x / 4][id.x % 4]; }
)");
  auto image = filled(FORMAT_R32_FLOAT, 68, 1, 0.0f);
  auto output = uav(image);
  context().csSetShader(shader);
  context().csSetUnorderedAccessViews(0, 1, &output);
  auto read = [&](const std::shared_ptr<Buffer>& buffer) {
    context().csSetConstantBuffers(0, 1, &buffer);
    context().dispatch(68, 1, 1);
    return floats(*image);
  };
  std::vector<float> values(68);
  for (int i = 0; i < 68; ++i) values[i] = static_cast<float>(i);
  auto first = constants(values.data(), 272);
  auto second = constants(std::vector<float>(68, -1.0f).data(), 272);
  EXPECT_EQ(read(first), values);

  const float patch[8] = {100, 101, 102, 103, 104, 105, 106, 107};
  const Box bytes{16, 0, 0, 48, 1, 1};
  context().updateSubresource(*first, &bytes, patch, 0, 0);
  std::copy(patch, patch + 8, values.begin() + 4);
  EXPECT_EQ(read(first), values);

  context().copyResource(*second, *first);
  EXPECT_EQ(read(second), values);
  const Box tail{200, 0, 0, 400, 1, 1};  // clamped to the 272 bytes
  context().copySubresourceRegion(*second, 0, 0, 0, *first, &tail);
  std::vector<float> expected = values;
  std::copy(values.begin() + 50, values.end(), expected.begin());
  EXPECT_EQ(read(second), expected);

  BufferDesc dynamicDesc{272, Usage::Dynamic, BIND_CONSTANT_BUFFER, CPU_ACCESS_WRITE};
  std::shared_ptr<Buffer> dynamic;
  ASSERT_EQ(device().createBuffer(dynamicDesc, nullptr, &dynamic), Platform::S_OK);
  MappedSubresource mapped;
  ASSERT_EQ(context().map(*dynamic, MapType::WriteDiscard, &mapped), Platform::S_OK);
  std::memcpy(mapped.data, expected.data(), 272);
  context().unmap(*dynamic);
  EXPECT_EQ(read(dynamic), expected);

  BufferDesc vertexDesc{40 * 3, Usage::Default, BIND_VERTEX_BUFFER, 0};
  std::shared_ptr<Buffer> vertices;
  ASSERT_EQ(device().createBuffer(vertexDesc, nullptr, &vertices), Platform::S_OK);
  EXPECT_EQ(context().map(*vertices, MapType::WriteDiscard, &mapped), Platform::E_INVALIDARG);
}

// The software rasteriser runs each group on its own; under the address
// sanitizer that takes minutes, so those builds run a quarter of the width.
#ifdef __SANITIZE_ADDRESS__
constexpr std::uint32_t kFullWidth = 480;
#else
constexpr std::uint32_t kFullWidth = 1920;
#endif

TEST_F(Compute, OneGroupPerPixelOfAFullHdImage) {
  auto shader = computeShader(R"(
RWTexture2D<float> target : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { target[id.xy] = id.x + id.y * 2048; }
)");
  ASSERT_TRUE(shader);
  auto image = texture(FORMAT_R32_FLOAT, kFullWidth, 1080, BIND_UNORDERED_ACCESS);
  auto view = uav(image);
  context().csSetShader(shader);
  context().csSetUnorderedAccessViews(0, 1, &view);
  context().dispatch(kFullWidth, 1080, 1);
  const auto values = floats(*image);
  ASSERT_EQ(values.size(), kFullWidth * 1080u);
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < 1080; ++y) {
    for (std::uint32_t x = 0; x < kFullWidth; ++x) {
      wrong += values[y * kFullWidth + x] != static_cast<float>(x + y * 2048);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace GpuTesting
