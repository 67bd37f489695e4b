# Composes one eye of an anaglyph from the eye's picture "tTexture" (its
# colours weighted by coverage, as the layers were blended onto clear
# black): the left eye writes only red, the right eye only green and blue,
# so the two passes fill the one picture. Colour techniques take the eye's
# own channels, BW techniques its luminance 0.299 R + 0.587 G + 0.114 B.
# The same formulas make the engine's anaglyphs.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture tTexture

sampler Eye = tTexture
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderLeftColor
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = One
  DestBlend = InvSrcAlpha
  ColorWriteEnable = 1
  VertexShader = EyeVS
  PixelShader = ColorPS

technique RenderLeftBW
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = One
  DestBlend = InvSrcAlpha
  ColorWriteEnable = 1
  VertexShader = EyeVS
  PixelShader = LuminancePS

technique RenderRightColor
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = One
  DestBlend = InvSrcAlpha
  ColorWriteEnable = 6
  VertexShader = EyeVS
  PixelShader = ColorPS

technique RenderRightBW
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = One
  DestBlend = InvSrcAlpha
  ColorWriteEnable = 6
  VertexShader = EyeVS
  PixelShader = LuminancePS

glsl EyeVS
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() {
  gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
  uv = TEXCOORD0;
}
endglsl

glsl ColorPS
in vec2 uv;
void main() { FragColor = texture(Eye, uv); }
endglsl

glsl LuminancePS
in vec2 uv;
void main() {
  vec4 c = texture(Eye, uv);
  float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  FragColor = vec4(y, y, y, c.a);
}
endglsl
