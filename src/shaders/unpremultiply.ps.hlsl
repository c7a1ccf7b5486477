// Premultiplied to straight alpha; a transparent pixel becomes 0 rather
// than NaN.
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  return c.a != 0 ? float4(c.rgb / c.a, c.a) : float4(0, 0, 0, 0);
}
