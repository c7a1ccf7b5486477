// The waveform as one connected line: column c runs from the row of value
// c to the row of value c + 1; the neighbouring segments add a coverage
// ramp, so the columns join. Value 0 sits on the middle row.
#include "wave_common.hlsli"

int sampleRow(int column) { return int(trunc(float(res.y) * (waveValue(column) * vol + 0.5))); }

// Coverage of row r by the segment from the far row to the near one,
// strongest at the near row.
float ramp(float r, float far, float near) {
  if (far <= near) return r >= far && r <= near ? (r - far) / (near + 1.0 - far) : 0.0;
  return r >= near && r <= far ? (r - far - 1.0) / (near - far - 1.0) : 0.0;
}

float4 main(float4 position : SV_Position) : SV_Target {
  const float u = float(res.x) * position.x / float(size.x);
  const float v = float(res.y) * position.y / float(size.y);
  if (inCellGap(u, v)) return float4(0, 0, 0, 0);
  const int c = int(trunc(u));
  const float r = trunc(v);
  const float y0 = sampleRow(c - 1), y1 = sampleRow(c), y2 = sampleRow(c + 1), y3 = sampleRow(c + 2);
  if ((y1 <= r && r <= y2 + 1.0) || (y2 <= r && r <= y1 + 1.0)) return color;
  const float coverage = saturate(ramp(r, y0, y1) + ramp(r, y3, y2));
  return color * coverage;
}
