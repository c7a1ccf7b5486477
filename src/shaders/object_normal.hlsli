// The world normal of a lit vertex: the normal matrix is the inverse of the
// world matrix, stored untransposed, so a row-vector normal times it is the
// normal times the transposed inverse.
float3 worldNormal(float3 normal) {
  float3 n = length(normal) > 0 ? normalize(normal) : normal;
  return mul(float4(n, 0), normalWorld).xyz;
}
