// The spectrum as bars mirrored about the middle: rows count outwards from
// it, and the middle row is always drawn.
#include "wave_common.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  const float u = float(res.x) * position.x / float(size.x);
  const float v = float(res.y) * abs(float(size.y) - 2.0 * position.y) / float(size.y);
  if (inCellGap(u, v)) return float4(0, 0, 0, 0);
  const float height = trunc(waveValue(int(trunc(u))) * vol * float(res.y));
  return trunc(v) <= height ? color : float4(0, 0, 0, 0);
}
