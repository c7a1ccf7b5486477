// Luminance and hue inversion in YCbCr: Y' = offset + slope * Y and the
// colour difference times invert; alpha stays. Nearly transparent pixels
// pass as they are.
cbuffer Constant : register(b0) {
  float offset;
  float slope;
  float invert;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  if (c.a < 0.001) return c;
  float3 rgb = c.rgb / c.a;
  float y = dot(rgb, float3(0.299, 0.587, 0.114));
  float cb = dot(rgb, float3(-0.169, -0.331, 0.5));
  float cr = dot(rgb, float3(0.5, -0.419, -0.081));
  y = offset + slope * y;
  cb *= invert;
  cr *= invert;
  rgb = float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
  return float4(rgb * c.a, c.a);
}
