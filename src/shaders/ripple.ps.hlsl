// Ripples: waves 1 ÷ multiply.x pixels long running outward from the
// centre, each pulling pixels towards it by up to twice multiply.y pixels;
// rippleNum limits the waves, interval draws every so many of them, and
// amplifier makes them grow or fade over that many waves.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float2 center;
  float2 multiply;
  float offset;
  int rippleNum;
  int interval;
  int amplifier;
};
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);

static const float kPi = 3.14159265;

float4 main(float4 position : SV_Position) : SV_Target {
  float2 size;
  texture0.GetDimensions(size.x, size.y);
  const int waves = runtimeBound(rippleNum, int2(size));
  const int grow = runtimeBound(amplifier, int2(size));
  float4 own = texture0.Load(int3(position.xy, 0));
  float2 r = position.xy - center;
  float d = length(r);
  if (d == 0) return own;
  float q = (offset - d) * multiply.x;
  int k = int(trunc(q));
  if (q < 0) k -= 1;
  if ((waves > 0 && (k < 0 || k >= waves)) || k % interval != 0) return own;
  float s = (cos(2 * kPi * (q - k)) - 1) * multiply.y / d;
  if (grow > 0 && k < grow) s = s * k / grow;
  if (grow < 0) s = k < -grow ? -s * (1 - float(k) / -grow) : 0;
  return texture0.SampleLevel(sampler0, (position.xy + r * s) / size, 0);
}
