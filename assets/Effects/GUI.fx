# The GUI's coloured rectangles: the unit quad (0,0) (1,0) (0,1) (1,1) is
# mapped through fPosScale (clip-space left, top, width, negative height).
# RenderScene fills it with fColor; RenderSceneDifferentColors gives each
# corner its colour of fColorsArray (top-left, top-right, bottom-left,
# bottom-right) and blends between them.
parameter float4 fPosScale = -1 1 2 -2
parameter float4 fColor = 1 1 1 1
parameter float4 fColorsArray[4]

technique RenderScene
pass P0
  VertexShader = OneColorVS
  PixelShader = ColorPS

technique RenderSceneDifferentColors
pass P0
  VertexShader = CornerColorsVS
  PixelShader = ColorPS

glsl OneColorVS
in vec3 POSITION;
out vec4 vColor;
void main() {
  gl_Position = vec4(fPosScale.xy + POSITION.xy * fPosScale.zw, 0.0, 1.0);
  vColor = fColor;
}
endglsl

glsl CornerColorsVS
in vec3 POSITION;
out vec4 vColor;
void main() {
  gl_Position = vec4(fPosScale.xy + POSITION.xy * fPosScale.zw, 0.0, 1.0);
  int corner = clamp(int(POSITION.x + 0.5) + 2 * int(POSITION.y + 0.5), 0, 3);
  vColor = fColorsArray[corner];
}
endglsl

glsl ColorPS
in vec4 vColor;
void main() { FragColor = vColor; }
endglsl
