// A coloured object under a lit camera.
#define OBJECT_LIGHTING
#include "object_color_pixel.hlsli"
#include "object_depth.hlsli"

float4 main(float4 position : SV_Position, float4 color : COLOR0, float3 normal : NORMAL0,
            bool front : SV_IsFrontFace) : SV_Target {
  bool keep;
  float4 c = objectPixel(position, color, keep);
  float3 n = front ? normal : -normal;
  float4 result;
  if (!keep || !mergeDepth(position, c, float4(n, shine), result)) discard;
  return result;
}
