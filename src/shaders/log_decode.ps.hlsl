// Back from the exponential light space. Texels that averaged in
// transparent black from outside the image sit below e^1, the code of
// black: they decode to black, never to negative or infinite colour.
cbuffer Constant : register(b0) { float baseInverse; };
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  return float4(max((log(max(c.rgb, 1.0e-30)) - 1) * baseInverse, 0), c.a);
}
