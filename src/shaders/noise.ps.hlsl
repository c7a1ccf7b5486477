// The noise filter: a value noise over the 256 x 256 lookup table, summed
// over six octaves and shaped by the type, gives the alpha (or brightness)
// factor of the image; the threshold cuts the low values and stretches the
// rest, and a level above 1 fades towards nothing.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float3 step;
  int type;
  float2 offset;
  float2 cycle;
  float accelerate;
  float level;
  float limit;
  float limitRatio;
};
Texture2D<float> noise : register(t0);
SamplerState sampler0 : register(s0);

static const float kPi = 3.14159265;

// The table value of a lattice point; z moves diagonally through the table.
float lattice(int3 i) { return noise.Load(int3((i.xy + 79 * i.z) & 255, 0)); }

float valueNoise(float3 p) {
  float3 cell = floor(p);
  float3 w = (1 - cos(kPi * (p - cell))) * 0.5;
  int3 i = int3(cell);
  float4 x = float4(lerp(lattice(i), lattice(i + int3(1, 0, 0)), w.x),
                    lerp(lattice(i + int3(0, 1, 0)), lattice(i + int3(1, 1, 0)), w.x),
                    lerp(lattice(i + int3(0, 0, 1)), lattice(i + int3(1, 0, 1)), w.x),
                    lerp(lattice(i + int3(0, 1, 1)), lattice(i + int3(1, 1, 1)), w.x));
  float2 y = lerp(x.xz, x.yw, w.y);
  return lerp(y.x, y.y, w.z);
}

float pattern(float3 p) {
  int2 size;
  noise.GetDimensions(size.x, size.y);
  const int kind = runtimeBound(type, size);
  if (kind == 3) {
    float z = accelerate * 10;
    float z0 = floor(z);
    float v0 = noise.SampleLevel(sampler0, (p.xy + 79 * z0 + 0.5) / 256, 0);
    float v1 = noise.SampleLevel(sampler0, (p.xy + 79 * (z0 + 1) + 0.5) / 256, 0);
    return saturate(lerp(v0, v1, z - z0) - limit);
  }
  if (kind < 0 || kind > 5) return 0;
  bool magnitude = kind == 1 || kind == 2 || kind == 4;
  float firstX = p.x;
  float acc = 0;
  for (int octave = 0; octave < 6; ++octave) {
    float n = valueNoise(p);
    acc = acc * 0.5 + (magnitude ? abs(n) : n);
    p = p * 0.5 + step;
  }
  float v = 0;
  if (kind == 0) v = acc + 0.5;
  else if (kind == 1) v = 1 - 2 * acc;
  else if (kind == 2) v = 2 * acc;
  else if (kind == 4) v = 0.5 + 0.5 * sin(4 * kPi * (firstX / 256 + 0.5 - acc));
  else v = 0.5 + 0.5 * sin(2 * kPi * sin(8 * kPi * acc));
  return saturate((v - limit) * limitRatio);
}

float4 main(float4 position : SV_Position) : SV_Target {
  float2 pixel = floor(position.xy);
  float t = pattern(float3(pixel * cycle + offset, accelerate));
  return float4(0, 0, 0, level > 1 ? (2 - level) * t : 1 - level * (1 - t));
}
