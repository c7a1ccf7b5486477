// The camera's guide lines and faces under the scope's depth and
// transparency merge: an anti-aliased edge of one pixel across each line
// (v runs from 1 to -1 over its width; faces keep 0) and a fade with
// distance.
cbuffer Constant : register(b0) {
  float4 color;  // premultiplied
  float depthScale;
};
#include "depth_merge.hlsli"

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
  float coverage = saturate((1 - abs(uv.y)) / max(fwidth(uv.y), 1e-6));
  float depth = 51.2 / position.z;
  float4 c = color * coverage * (1 - min(1, depth * 0.000001));
  float4 result;
  if (!mergeDepth(position, c, float4(0, 0, 0, -1), result)) discard;
  return result;
}
