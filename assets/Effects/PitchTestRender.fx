# The pitch-test sheet. A strip is a stack of unit quads, one per lens
# (x across the strip, y along it, v from 0 to 1 over the lens); each lens
# shows the used rows of the strip's one-texel-wide pattern texture once,
# top to bottom: v is scaled by fScaleTexture.y (rows used / texture
# height). Point sampling keeps the pattern's rows sharp. The reference
# line is one such lens drawn across the whole sheet.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture texBG
parameter float4 fScaleTexture = 1 1 0 0

sampler Pattern = texBG
  MinFilter = Point
  MagFilter = Point
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderScene
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = PlaceLens
  PixelShader = PatternRow

technique RenderSceneLine
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = PlaceLens
  PixelShader = PatternRow

glsl PlaceLens
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() {
  gl_Position = WorldViewProjection * vec4(POSITION.xy, 0.0, 1.0);
  uv = vec2(0.5, TEXCOORD0.y * fScaleTexture.y);
}
endglsl

glsl PatternRow
in vec2 uv;
void main() {
  FragColor = texture(Pattern, uv);
}
endglsl
