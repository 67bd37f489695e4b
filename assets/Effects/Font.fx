# The bitmap font: one textured quad per glyph. The colour comes from the
# vertices, the coverage from the glyph texture's alpha. TechCMYK inverts
# the colour so that the same text can be drawn into the CMYK passes of a
# generation, where the channels hold inks instead of light.
parameter texture DiffuseTexture
parameter float4x4 matTransform

# Clamped: a glyph cell at the texture's edge must not pick up the cell on
# the opposite side.
sampler DiffuseSampler = DiffuseTexture
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = Linear
  AddressU = Clamp
  AddressV = Clamp

technique TechRGB
pass P0
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  ZEnable = false
  CullMode = None
  FillMode = Solid
  VertexShader = GlyphVS
  PixelShader = GlyphRgbPS

technique TechCMYK
pass P0
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  ZEnable = false
  CullMode = None
  FillMode = Solid
  VertexShader = GlyphVS
  PixelShader = GlyphCmykPS

glsl GlyphVS
in vec4 POSITION;
in vec4 COLOR0;
in vec2 TEXCOORD0;
out vec4 colour;
out vec2 uv;
void main() {
  gl_Position = matTransform * vec4(POSITION.xyz, 1.0);
  colour = COLOR0;
  uv = TEXCOORD0;
}
endglsl

glsl GlyphRgbPS
in vec4 colour;
in vec2 uv;
void main() {
  FragColor = vec4(colour.rgb, texture(DiffuseSampler, uv).a * colour.a);
}
endglsl

glsl GlyphCmykPS
in vec4 colour;
in vec2 uv;
void main() {
  FragColor = vec4(1.0 - colour.rgb, texture(DiffuseSampler, uv).a * colour.a);
}
endglsl
