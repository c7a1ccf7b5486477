// The diffuse light: the blurred image brightened by the sharp one under
// it, at the level.
cbuffer Constant : register(b0) {
  int2 offset;
  float level;
};
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> frameBuffer : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  frameBuffer.GetDimensions(size.x, size.y);
  float4 b = texture0.Load(int3(position.xy, 0));
  int2 p = int2(position.xy) + offset;
  float4 f = all(p >= 0) && all(p < size) ? frameBuffer.Load(int3(p, 0)) : float4(0, 0, 0, 0);
  return float4(max(b.rgb, f.rgb * b.a), b.a) * level;
}
