// The input moved by an offset; where the source falls outside the input
// the target keeps its colour.
cbuffer Constant : register(b0) { int2 offset; };
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  const int2 p = int2(position.xy) + offset;
  int2 size;
  source.GetDimensions(size.x, size.y);
  if (any(p < 0) || any(p >= size)) discard;
  return source.Load(int3(p, 0));
}
