// The fixed BT.601 luma and chroma sets the colour filters and blend modes
// share: (Y, U, V) from RGB and back.
#ifndef BT601_HLSLI
#define BT601_HLSLI
static const float3 kLuma = float3(0.299, 0.587, 0.114);

float3 toYCbCr(float3 c) {
  return float3(dot(c, kLuma), dot(c, float3(-0.169, -0.331, 0.5)), dot(c, float3(0.5, -0.419, -0.081)));
}

float3 fromYCbCr(float3 y) {
  return float3(y.x + 1.402 * y.z, y.x - 0.344 * y.y - 0.714 * y.z, y.x + 1.772 * y.y);
}
#endif
