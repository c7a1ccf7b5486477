// The fan clip: the sector between the rays towards directionS and
// directionE (turned by 90 degrees: each dot product is the distance from
// a ray's line) is removed with soft edges; directionL points into the
// fan, away from the apex, and keeps the far side of the apex intact.
cbuffer Constant : register(b0) {
  float2 offset;
  float2 directionS;
  float2 directionE;
  float2 directionL;
  float range;
  float limit;
};

float smoothStep01(float t) {
  t = saturate(t);
  return t * t * (3 - 2 * t);
}
