// The waveform display's constants and value row: the drawing colour, the
// image size, the grid, the filled half of a cell and the value scale; the
// values sit one per texel of a one-row image, and a read past it gives 0.
cbuffer constant0 : register(b0) {
  float4 color;
  int2 size;
  int2 res;
  float2 pad;
  float vol;
};
Texture2D<float> texture0 : register(t0);

float waveValue(int index) {
  uint width, height;
  texture0.GetDimensions(width, height);
  return index >= 0 && index < int(width) ? texture0.Load(int3(index, 0, 0)) : 0.0;
}

// True in the gaps between the cells of column c and row coordinate v.
bool inCellGap(float u, float v) {
  return abs(u - trunc(u) - 0.5) > pad.x || abs(v - trunc(v) - 0.5) > pad.y;
}
