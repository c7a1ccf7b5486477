// The input moved by an offset; its edge pixels repeat outward.
cbuffer Constant : register(b0) { int2 offset; };
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  return source.Load(int3(clamp(int2(position.xy) + offset, 0, size - 1), 0));
}
