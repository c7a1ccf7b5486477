// The raster: every row (or column) shifted by a sine wave of wavelength
// 1 ÷ divideRange pixels and amplitude `length`; a pixel averages the
// source over the shifts of its neighbouring lines, so steep waves do not
// tear. The random form sums nine sines whose amplitudes come from the
// smoothed noise table.
cbuffer Constant : register(b0) {
  int type;
  float length;
  float cycle;
  float PI2divideRange;
  float divideRange;
};
Texture2D<float4> texture0 : register(t0);
Texture2D<float> random : register(t1);

float plainShift(float lineIndex) { return sin((lineIndex + cycle) * PI2divideRange); }

// Layer l (phase speeds 1, 1/2, 1/4) with harmonics 1, 2 and 4, each
// scaled by a table value picked by the wave's index.
float randomShift(float lineIndex) {
  static const float kWeights[3][3] = {{16, 8, 4}, {8, 4, 2}, {4, 2, 1}};
  static const float kSpeeds[3] = {1, 0.5, 0.25};
  float sum = 0;
  for (int l = 0; l < 3; ++l) {
    float x = lineIndex + cycle * kSpeeds[l];
    for (int j = 0; j < 3; ++j) {
      float h = float(1 << j);
      int i = (int(trunc(h * x * divideRange)) + 6 * l + j + 1) % 256;
      if (i < 0) i += 256;
      int2 texel = l == 0 ? int2(i, j + 1) : l == 1 ? int2(j + 7, i) : int2(i, i);
      sum += sin(h * x * PI2divideRange) * random.Load(int3(texel, 0)) * kWeights[l][j];
    }
  }
  return sum / 49;
}

float4 raster(int2 p, bool vertical, bool randomAmplitude) {
  int lineIndex = vertical ? p.x : p.y;
  float f0 = randomAmplitude ? randomShift(lineIndex - 1) : plainShift(lineIndex - 1);
  float f1 = randomAmplitude ? randomShift(lineIndex + 1) : plainShift(lineIndex + 1);
  int along = vertical ? p.y : p.x;
  int a = int(length);
  int first = along - a + int(trunc(min(f0, f1) * length + 0.5));
  int last = along - a + int(trunc(max(f0, f1) * length + 0.5));
  uint width, height;
  texture0.GetDimensions(width, height);
  int2 size = int2(width, height);
  float4 sum = float4(0, 0, 0, 0);
  for (int t = first; t <= last; ++t) {
    int2 q = vertical ? int2(p.x, t) : int2(t, p.y);
    if (all(q >= 0) && all(q < size)) sum += texture0.Load(int3(q, 0));
  }
  return sum / (last - first + 1);
}
