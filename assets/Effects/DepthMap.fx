# Height-map meshes of the engine. A vertex is (x, y, height) with x and y fractions of
# the picture cell; it is drawn at (x, y) + fOffsetPos.xy + height *
# fOffsetByDepth.xy and samples texBG at its unshifted (x, y). The height
# is also its depth (higher is nearer), so with the depth test higher parts
# cover lower ones. fOpacity is written as the opacity.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture texBG
parameter float fOpacity = 1
parameter float4 fOffsetByDepth = 0 0 1 0
parameter float4 fOffsetPos = 0 0 0 0

sampler Picture = texBG
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderSceneWithoutAlpha
pass P0
  CullMode = None
  ZEnable = true
  ZWriteEnable = true
  ZFunc = LessEqual
  AlphaBlendEnable = false
  VertexShader = ShiftByHeight
  PixelShader = PictureOpacity

glsl ShiftByHeight
in vec2 POSITION;
in float TEXCOORD0;
out vec2 uv;
void main() {
  float height = TEXCOORD0;
  vec2 p = POSITION.xy + fOffsetPos.xy + height * fOffsetByDepth.xy;
  vec4 clip = WorldViewProjection * vec4(p, 0.0, 1.0);
  clip.z = (1.0 - clamp(height, 0.0, 1.0)) * clip.w;
  gl_Position = clip;
  uv = POSITION.xy;
}
endglsl

glsl PictureOpacity
in vec2 uv;
void main() {
  FragColor = vec4(texture(Picture, uv).rgb, fOpacity);
}
endglsl

# The work area's height-map layer: the depth mesh (vertices over the unit
# square, height per vertex) placed by the world, view and projection
# matrices, each vertex moved by its height times fOffsetByDepth.xy (an
# eye's parallax) and lying fOffsetByDepth.z x (1 + fOffsetByDepth.w -
# height) deep: in the flat views, (1, 0), the heights alone fill the depth
# range, higher nearer; in the 3D view the mesh is centred on its layer's
# depth. The picture is sampled at the unmoved vertex and laid over what is
# below; its clear parts neither show nor hide anything.
technique RenderScene
pass P0
  CullMode = None
  ZEnable = true
  ZWriteEnable = true
  ZFunc = LessEqual
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  SeparateAlphaBlendEnable = true
  SrcBlendAlpha = One
  DestBlendAlpha = InvSrcAlpha
  AlphaTestEnable = true
  AlphaRef = 0
  AlphaFunc = Greater
  VertexShader = MeshByHeight
  PixelShader = MeshPicture

glsl MeshByHeight
in vec2 POSITION;
in float TEXCOORD0;
out vec2 uv;
void main() {
  float height = TEXCOORD0;
  vec2 p = POSITION.xy + fOffsetPos.xy + height * fOffsetByDepth.xy;
  float z = fOffsetByDepth.z * (1.0 + fOffsetByDepth.w - height);
  gl_Position = WorldViewProjection * vec4(p, z, 1.0);
  uv = POSITION.xy;
}
endglsl

glsl MeshPicture
in vec2 uv;
void main() {
  vec4 c = texture(Picture, uv);
  FragColor = vec4(c.rgb, c.a * fOpacity);
}
endglsl
