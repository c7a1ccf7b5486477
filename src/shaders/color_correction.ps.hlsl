// Colour correction on straight colour: hue turned and luma and chroma
// scaled in YUV (when any of them is not neutral), then contrast about
// the middle grey and brightness; optionally clamped to 0 ... 1.
#include "bt601.hlsli"
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float brightness;
  float contrast;
  float hue;
  float luminance;
  float chroma;
  int processSaturate;
  int processYUV;
};
Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = texture0.Load(int3(position.xy, 0));
  if (c.a < 0.001) return c;
  int2 size;
  texture0.GetDimensions(size.x, size.y);
  float3 rgb = c.rgb / c.a;
  if (runtimeBound(processYUV, size) != 0) {
    float3 yuv = toYCbCr(rgb);
    float s = sin(hue), k = cos(hue);
    float2 uv = float2(yuv.y * k - yuv.z * s, yuv.y * s + yuv.z * k) * chroma;
    rgb = fromYCbCr(float3(yuv.x * luminance, uv));
  }
  float4 o = float4(rgb * contrast + brightness, c.a);
  if (runtimeBound(processSaturate, size) != 0) o = saturate(o);
  return float4(o.rgb * o.a, o.a);
}
