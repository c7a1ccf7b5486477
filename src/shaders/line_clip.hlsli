// The line clip: alpha kept on the side of the line (or inside the band)
// towards `direction`, with a smooth edge `length` pixels wide; drawn with
// the blend that multiplies the image by the output alpha.
cbuffer Constant : register(b0) {
  float2 offset;
  float2 direction;
  float length;
  float range;
};

float smoothStep01(float t) {
  t = saturate(t);
  return t * t * (3 - 2 * t);
}

float lineDistance(float4 position) { return dot(position.xy + offset, direction); }
