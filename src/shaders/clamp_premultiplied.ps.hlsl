// Every channel into [0, alpha], so the colour is a valid premultiplied one.
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  return min(max(c, 0), c.a);
}
