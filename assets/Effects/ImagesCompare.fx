# The image comparer's effect. Every quad of a draw finds its rectangles
# through its index (the third position coordinate):
#   RenderTechniqueDifference: the mean absolute difference of the left
#     block (g_rRectLeft) and the right block (g_rRectRight[k]), texel for
#     texel, scaled by fResultScale, written grey into g_rRectRenderDest[k];
#   RenderTechniqueCopy: g_rRectRight[k] of tTextureRight shrunk into
#     g_rRectRenderDest[k] (a 2:1 shrink averages each 2 x 2 group).
# Rectangles are x, y, width, height in texture units; the destination's
# through the world matrix of the target being drawn.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter float4 fResultScale = 1.25 1.25 1.25 0
parameter texture tTextureLeft
parameter texture tTextureRight
parameter float4 g_rRectLeft
parameter float4 g_rRectRight[125]
parameter float4 g_rRectRenderDest[125]

sampler LeftPoint = tTextureLeft
  MinFilter = Point
  MagFilter = Point
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp
sampler RightPoint = tTextureRight
  MinFilter = Point
  MagFilter = Point
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp
sampler RightLinear = tTextureRight
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderTechniqueDifference
pass P0
  CullMode = None
  ZEnable = false
  ZWriteEnable = false
  AlphaBlendEnable = false
  AlphaTestEnable = false
  VertexShader = PlaceQuad
  PixelShader = Difference

technique RenderTechniqueCopy
pass P0
  CullMode = None
  ZEnable = false
  ZWriteEnable = false
  AlphaBlendEnable = false
  AlphaTestEnable = false
  VertexShader = PlaceQuad
  PixelShader = Shrink

glsl PlaceQuad
in vec3 POSITION;
out vec2 uvLeft;
out vec2 uvRight;
flat out vec4 rectRight;
void main() {
  int k = int(POSITION.z + 0.5);
  vec4 d = g_rRectRenderDest[k];
  gl_Position = WorldViewProjection * vec4(d.xy + POSITION.xy * d.zw, 0.0, 1.0);
  uvLeft = g_rRectLeft.xy + POSITION.xy * g_rRectLeft.zw;
  vec4 r = g_rRectRight[k];
  uvRight = r.xy + POSITION.xy * r.zw;
  rectRight = r;
}
endglsl

glsl Difference
in vec2 uvLeft;
in vec2 uvRight;
flat in vec4 rectRight;
void main() {
  vec3 a = texture(LeftPoint, uvLeft).rgb;
  vec3 b = texture(RightPoint, uvRight).rgb;
  float d = dot(abs(a - b), vec3(1.0 / 3.0));
  FragColor = vec4(min(vec3(d) * fResultScale.xyz, vec3(1.0)), 1.0);
}
endglsl

glsl Shrink
in vec2 uvLeft;
in vec2 uvRight;
flat in vec4 rectRight;
void main() {
  // Samples stay on texels that the previous step wrote for this cell: a
  // cell's first texel may lie half outside a fractional rectangle, and
  // neighbouring cells must not bleed in.
  vec2 texel = 1.0 / vec2(textureSize(RightLinear, 0));
  vec2 lo = rectRight.xy + texel;
  vec2 hi = rectRight.xy + rectRight.zw - 0.5 * texel;
  vec2 uv = min(max(uvRight, lo), hi);
  uv = mix(uv, rectRight.xy + 0.5 * rectRight.zw, vec2(greaterThan(lo, hi)));
  FragColor = vec4(texture(RightLinear, uv).rgb, 1.0);
}
endglsl
