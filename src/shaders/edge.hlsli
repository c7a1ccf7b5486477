// Edge extraction: the Prewitt gradient of a value of each texel over the
// 3 x 3 neighbourhood (coordinates clamped), eased by the threshold and
// gain, painted in the colour where the centre is opaque.
cbuffer Constant : register(b0) {
  float4 color;
  float limit;
  float ratio;
};
Texture2D<float4> source : register(t0);

float4 texelAt(int2 p, int2 offset, int2 size) { return source.Load(int3(clamp(p + offset, int2(0, 0), size - 1), 0)); }

float2 prewitt(float v[9]) {
  // v[j * 3 + i] at (i - 1, j - 1); y grows downwards.
  return float2((v[2] + v[5] + v[8]) - (v[0] + v[3] + v[6]), (v[6] + v[7] + v[8]) - (v[0] + v[1] + v[2]));
}

float4 edgeOutput(float m, int2 p, int2 size) {
  float k = saturate((m - limit) * ratio);
  return color * k * texelAt(p, int2(0, 0), size).a;
}
