# One eye's view for the NVIDIA stereo surface: the texture "tTexture" drawn
# texel for texel onto the quad the world matrix places in the eye's target.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture tTexture

sampler tTextureSampler = tTexture
  MinFilter = Point
  MagFilter = Point
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique Render
pass P0
  CullMode = None
  ZEnable = false
  ZWriteEnable = false
  AlphaBlendEnable = false
  AlphaTestEnable = false
  VertexShader = EyeVertex
  PixelShader = EyePixel

glsl EyeVertex
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() {
  gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
  uv = TEXCOORD0;
}
endglsl

glsl EyePixel
in vec2 uv;
void main() { FragColor = texture(tTextureSampler, uv); }
endglsl
