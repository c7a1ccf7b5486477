// Mirrors the input: each pixel p takes the source pixel offset + p * direction.
cbuffer Constant : register(b0) {
  int2 offset;
  int2 direction;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  return source.Load(int3(offset + int2(position.xy) * direction, 0));
}
