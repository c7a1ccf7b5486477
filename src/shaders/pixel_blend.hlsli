// One pixel c combined with a destination pixel dst as the script pixel
// operations do: below 0 stores c, 0 to 3 blend, other modes store c.
// Positions outside an image read 0 and are not written; the callers test
// them with inside(), since the device gives no defined result there.
float4 combinePixel(float4 c, float4 dst, int blend) {
  float4 rest = dst * (1 - c.a);
  switch (blend) {
    case 0: return c + rest;
    case 1: return float4(dst.rgb * c.a + c.rgb, c.a) + rest;
    case 2: return float4(dst.rgb * c.a - c.rgb, c.a) + rest;
    case 3: return float4(dst.rgb * c.rgb, c.a) + rest;
    default: return c;
  }
}

bool inside(int2 pos, uint2 size) { return all(pos >= 0) && all(uint2(pos) < size); }
