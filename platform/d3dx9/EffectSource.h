// The effect container's text (the format D3dxEffect.h describes) read
// into parameters, samplers, techniques, passes and GLSL blocks, with every
// check that needs no device: names, types, values, states, and that each
// pass names GLSL blocks that exist. Compiling the GLSL is the effect's.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/BaseTypes.h"

enum class EffectType { Bool, Int, Float, Float2, Float3, Float4, Matrix, Texture };

struct EffectTypeInfo {
  const char* name;
  EffectType type;
  UINT floats;       // per element
  const char* glsl;  // null for textures
};

struct EffectParameter {
  std::string name;
  std::string semantic;
  const EffectTypeInfo* type;
  UINT count;  // array elements (1 for a plain parameter)
  std::vector<float> values;  // type->floats * count
};

struct EffectSampler {
  std::string name;
  std::size_t texture;  // index of a texture parameter
  std::vector<std::pair<DWORD, DWORD>> states;
};

struct EffectPass {
  std::string name;
  std::string vertex, pixel;  // names of GLSL blocks that exist
  int line = 0;
  std::vector<std::pair<DWORD, DWORD>> states;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectPass> passes;  // at least one
};

struct EffectGlslBlock {
  std::string name;
  std::string code;
  int line;  // of the first code line
};

struct EffectSource {
  std::vector<EffectParameter> params;
  std::vector<EffectSampler> samplers;
  std::vector<EffectTechnique> techniques;  // at least one
  std::vector<EffectGlslBlock> blocks;
};

// Reads `text` into *source. False with the messages in *errors, one per
// line ("effect(<line>): <message>"); *source is then incomplete.
bool ParseEffectSource(const std::string& text, EffectSource* source, std::string* errors);
// The index of the parameter named `name`, or -1.
int FindEffectParameter(const EffectSource& source, const std::string& name);
// The GLSL block named `name`, or null.
const EffectGlslBlock* FindEffectBlock(const EffectSource& source, const std::string& name);
// The uniform declarations every stage starts with: one per parameter
// (textures excepted) and one sampler2D per sampler.
std::string EffectUniformPreamble(const EffectSource& source);
