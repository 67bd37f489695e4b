# The work area's solid frames: line-list vertices placed by the world,
# view and projection matrices, coloured fColor (r, g, b, a).
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter float4 fColor = 1 1 1 1

technique RenderScene
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  VertexShader = LineVS
  PixelShader = LinePS

glsl LineVS
in vec3 POSITION;
void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }
endglsl

glsl LinePS
void main() { FragColor = fColor; }
endglsl
