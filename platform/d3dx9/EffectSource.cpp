/*
 * Parses a line-based effect description into an EffectSource: glsl code blocks, typed parameters
 * with an optional array size, semantic and initial values, samplers bound to texture parameters,
 * and techniques whose passes carry render states and name their vertex and pixel glsl blocks.
 * Each line is split into words, and the first word picks the handler. State lines attach to the
 * last sampler or pass opened, tracked by a context that other keywords reset. Name tables turn
 * state names and value words into Direct3D numbers. After parsing, passes are checked against the
 * glsl blocks, and parameters and samplers can be written out as GLSL uniform declarations.
 */
#include "platform/d3dx9/EffectSource.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/d3d9/Direct3D9.h"

namespace {

// --- the container's vocabulary ---

enum class Kind { Bool, Number, Blend, Cull, Cmp, BlendOp, Fill, StencilOp, Address, Filter, FloatBits };

struct NamedValue {
  const char* name;
  DWORD value;
};

// Value words for each kind of state, with the numbers the device takes. Lookup matches them
// ignoring case, so "srcalpha" gives 5.
const NamedValue kBlend[] = {{"Zero", 1},        {"One", 2},         {"SrcColor", 3},    {"InvSrcColor", 4},
                             {"SrcAlpha", 5},    {"InvSrcAlpha", 6}, {"DestAlpha", 7},   {"InvDestAlpha", 8},
                             {"DestColor", 9},   {"InvDestColor", 10}, {"SrcAlphaSat", 11}, {"BlendFactor", 14},
                             {"InvBlendFactor", 15}};
const NamedValue kCull[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
const NamedValue kCmp[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                           {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
const NamedValue kBlendOp[] = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
const NamedValue kFill[] = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
const NamedValue kStencilOp[] = {{"Keep", 1}, {"Zero", 2},   {"Replace", 3}, {"IncrSat", 4},
                                 {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7},    {"Decr", 8}};
const NamedValue kAddress[] = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
// Filter names start at 0, unlike every other table here.
const NamedValue kFilter[] = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}};

struct StateName {
  const char* name;
  DWORD state;
  Kind kind;
};

// State names for pass lines, matched with exact case, each with the kind that decides how its
// value word is read.
const StateName kRenderStates[] = {
    {"ZEnable", D3DRS_ZENABLE, Kind::Bool},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, Kind::Bool},
    {"ZFunc", D3DRS_ZFUNC, Kind::Cmp},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, Kind::Bool},
    {"SrcBlend", D3DRS_SRCBLEND, Kind::Blend},
    {"DestBlend", D3DRS_DESTBLEND, Kind::Blend},
    {"BlendOp", D3DRS_BLENDOP, Kind::BlendOp},
    {"SeparateAlphaBlendEnable", D3DRS_SEPARATEALPHABLENDENABLE, Kind::Bool},
    {"SrcBlendAlpha", D3DRS_SRCBLENDALPHA, Kind::Blend},
    {"DestBlendAlpha", D3DRS_DESTBLENDALPHA, Kind::Blend},
    {"BlendOpAlpha", D3DRS_BLENDOPALPHA, Kind::BlendOp},
    {"BlendFactor", D3DRS_BLENDFACTOR, Kind::Number},
    {"CullMode", D3DRS_CULLMODE, Kind::Cull},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, Kind::Bool},
    {"AlphaRef", D3DRS_ALPHAREF, Kind::Number},
    {"AlphaFunc", D3DRS_ALPHAFUNC, Kind::Cmp},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, Kind::Number},
    {"StencilEnable", D3DRS_STENCILENABLE, Kind::Bool},
    {"StencilFunc", D3DRS_STENCILFUNC, Kind::Cmp},
    {"StencilRef", D3DRS_STENCILREF, Kind::Number},
    {"StencilMask", D3DRS_STENCILMASK, Kind::Number},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, Kind::Number},
    {"StencilFail", D3DRS_STENCILFAIL, Kind::StencilOp},
    {"StencilZFail", D3DRS_STENCILZFAIL, Kind::StencilOp},
    {"StencilPass", D3DRS_STENCILPASS, Kind::StencilOp},
    {"FillMode", D3DRS_FILLMODE, Kind::Fill},
    {"ScissorTestEnable", D3DRS_SCISSORTESTENABLE, Kind::Bool},
    {"ClipPlaneEnable", D3DRS_CLIPPLANEENABLE, Kind::Number},
};

const StateName kSamplerStates[] = {
    {"AddressU", D3DSAMP_ADDRESSU, Kind::Address},     {"AddressV", D3DSAMP_ADDRESSV, Kind::Address},
    {"AddressW", D3DSAMP_ADDRESSW, Kind::Address},     {"BorderColor", D3DSAMP_BORDERCOLOR, Kind::Number},
    {"MagFilter", D3DSAMP_MAGFILTER, Kind::Filter},    {"MinFilter", D3DSAMP_MINFILTER, Kind::Filter},
    {"MipFilter", D3DSAMP_MIPFILTER, Kind::Filter},    {"MipMapLodBias", D3DSAMP_MIPMAPLODBIAS, Kind::FloatBits},
    {"MaxMipLevel", D3DSAMP_MAXMIPLEVEL, Kind::Number}, {"MaxAnisotropy", D3DSAMP_MAXANISOTROPY, Kind::Number},
};

// A linear scan for the first entry equal to word, ignoring case. out is left untouched when
// nothing matches.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& word, DWORD* out) {
  for (const NamedValue& v : table)
    if (strcasecmp(v.name, word.c_str()) == 0) {
      *out = v.value;
      return true;
    }
  return false;
}

// Base 0 accepts decimal, 0x hex and leading-0 octal, so "0x0F" and "15" both give 15. Trailing
// characters or an out-of-range result reject the word.
bool ParseNumber(const std::string& word, DWORD* out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 0);
  if (*end || errno) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

// Bool also takes true or false in any case, then falls back to a number. The named kinds accept
// only their table words.
bool ParseValue(Kind kind, const std::string& word, DWORD* out) {
  switch (kind) {
    case Kind::Bool:
      if (strcasecmp(word.c_str(), "true") == 0) return (*out = 1), true;
      if (strcasecmp(word.c_str(), "false") == 0) return (*out = 0), true;
      return ParseNumber(word, out);
    case Kind::Number: return ParseNumber(word, out);
    case Kind::Blend: return Lookup(kBlend, word, out);
    case Kind::Cull: return Lookup(kCull, word, out);
    case Kind::Cmp: return Lookup(kCmp, word, out);
    case Kind::BlendOp: return Lookup(kBlendOp, word, out);
    case Kind::Fill: return Lookup(kFill, word, out);
    case Kind::StencilOp: return Lookup(kStencilOp, word, out);
    case Kind::Address: return Lookup(kAddress, word, out);
    case Kind::Filter: return Lookup(kFilter, word, out);
    // Stores the float's bit pattern in the DWORD, the form sampler states such as MipMapLodBias
    // take: "-1.0" becomes 0xBF800000.
    case Kind::FloatBits: {
      char* end = nullptr;
      const float f = std::strtof(word.c_str(), &end);
      if (word.empty() || *end) return false;
      std::memcpy(out, &f, sizeof f);
      return true;
    }
  }
  return false;
}

// Each type's name, float count per element and GLSL type. Texture has no floats and no GLSL type,
// so its values stay empty and the preamble skips it.
const EffectTypeInfo kTypes[] = {{"bool", EffectType::Bool, 1, "bool"},     {"int", EffectType::Int, 1, "int"},
                           {"float", EffectType::Float, 1, "float"},  {"float2", EffectType::Float2, 2, "vec2"},
                           {"float3", EffectType::Float3, 3, "vec3"}, {"float4", EffectType::Float4, 4, "vec4"},
                           {"float4x4", EffectType::Matrix, 16, "mat4"}, {"texture", EffectType::Texture, 0, nullptr}};

// Splits on spaces, tabs and carriage returns, and makes each of = : [ ] a word of its own, so
// "c[2]:COLOR=1" becomes c [ 2 ] : COLOR = 1. Commas are not separators.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!w.empty()) words.push_back(w), w.clear();
    } else if (c == '=' || c == ':' || c == '[' || c == ']') {
      if (!w.empty()) words.push_back(w), w.clear();
      words.push_back(std::string(1, c));
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}


}  // namespace

// Index of the first parameter with exactly this name, or -1.
int FindEffectParameter(const EffectSource& source, const std::string& name) {
  for (std::size_t i = 0; i < source.params.size(); ++i)
    if (source.params[i].name == name) return static_cast<int>(i);
  return -1;
}

// The returned pointer points into source.blocks and stays valid only while that vector is
// unchanged.
const EffectGlslBlock* FindEffectBlock(const EffectSource& source, const std::string& name) {
  for (const EffectGlslBlock& b : source.blocks)
    if (b.name == name) return &b;
  return nullptr;
}

// Parameters come first in declaration order, then samplers. A float4x4 parameter bones of size 4
// gives "uniform mat4 bones[4];".
std::string EffectUniformPreamble(const EffectSource& source) {
  std::string preamble;
  for (const EffectParameter& p : source.params) {
    if (!p.type->glsl) continue;
    preamble += std::string("uniform ") + p.type->glsl + " " + p.name;
    if (p.count > 1) preamble += "[" + std::to_string(p.count) + "]";
    preamble += ";\n";
  }
  for (const EffectSampler& s : source.samplers) preamble += "uniform sampler2D " + s.name + ";\n";
  return preamble;
}

// Appends to source without clearing it, and appends each error to errors as "effect(line):
// message". An error on a line does not stop the scan, so every line error is reported before
// false is returned.
bool ParseEffectSource(const std::string& text, EffectSource* source, std::string* errors) {
  std::vector<EffectParameter>& m_params = source->params;
  std::vector<EffectSampler>& m_samplers = source->samplers;
  std::vector<EffectTechnique>& m_techniques = source->techniques;
  std::vector<EffectGlslBlock>& blocks = source->blocks;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  enum class Ctx { None, Sampler, Pass } ctx = Ctx::None;
  bool ok = true;
  auto fail = [&](const std::string& message) {
    *errors += "effect(" + std::to_string(lineNo) + "): " + message + "\n";
    ok = false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Text after # is a comment, except inside glsl blocks, whose lines are kept whole.
    const size_t hash = line.find('#');
    const std::vector<std::string> w = Words(hash == std::string::npos ? line : line.substr(0, hash));
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "glsl") {
      if (w.size() != 2) {
        fail("glsl needs a name");
        continue;
      }
      // The code's line number is that of its first line, the one after "glsl name".
      EffectGlslBlock b{w[1], "", lineNo + 1};
      bool closed = false;
      while (std::getline(in, line)) {
        ++lineNo;
        // Only a line whose single word is endglsl closes the block. A trailing # comment on that
        // line turns it into code.
        if (Words(line) == std::vector<std::string>{"endglsl"}) {
          closed = true;
          break;
        }
        b.code += line + "\n";
      }
      if (!closed) fail("glsl " + w[1] + " has no endglsl");
      // An unclosed block is still kept, though the parse has already failed.
      blocks.push_back(b);
      ctx = Ctx::None;
    } else if (key == "parameter") {
      ctx = Ctx::None;
      // parameter <type> <name> [ [ n ] ] [ : semantic ] [ = values ]
      if (w.size() < 3) {
        fail("parameter needs a type and a name");
        continue;
      }
      const EffectTypeInfo* type = nullptr;
      for (const EffectTypeInfo& t : kTypes)
        if (w[1] == t.name) type = &t;
      if (!type) {
        fail("unknown type '" + w[1] + "'");
        continue;
      }
      EffectParameter p{w[2], "", type, 1, {}};
      size_t i = 3;
      if (i < w.size() && w[i] == "[") {
        DWORD n = 0;
        // The size must be a number from 1 to 256 between brackets, and a texture cannot be an
        // array.
        if (i + 2 >= w.size() || !ParseNumber(w[i + 1], &n) || w[i + 2] != "]" || n == 0 || n > 256 ||
            type->type == EffectType::Texture) {
          fail("bad array size of " + p.name);
          continue;
        }
        p.count = n;
        i += 3;
      }
      if (i < w.size() && w[i] == ":") {
        if (i + 1 >= w.size()) {
          fail("missing semantic of " + p.name);
          continue;
        }
        p.semantic = w[i + 1];
        i += 2;
      }
      // Values start as zeros, floats times count of them, so a float4 array of 2 has 8. Extra
      // initial values past that are still checked but dropped.
      p.values.assign(static_cast<size_t>(type->floats) * p.count, 0.0f);
      if (i < w.size() && w[i] == "=") {
        size_t k = 0;
        for (++i; i < w.size(); ++i, ++k) {
          char* end = nullptr;
          float v = std::strtof(w[i].c_str(), &end);
          // true and false match with exact case here, unlike in state values.
          if (w[i] == "true") v = 1;
          else if (w[i] == "false") v = 0;
          else if (*end) {
            fail("bad value '" + w[i] + "' of " + p.name);
            break;
          }
          if (k < p.values.size()) p.values[k] = v;
        }
      } else if (i < w.size()) {
        fail("unexpected '" + w[i] + "' after " + p.name);
        continue;
      }
      // A duplicate is reported but still appended, so lookups by name find the first one.
      if (FindEffectParameter(*source, p.name) >= 0) fail("parameter " + p.name + " declared twice");
      m_params.push_back(std::move(p));
    } else if (key == "sampler") {
      if (w.size() != 4 || w[2] != "=") {
        fail("sampler needs: sampler <name> = <texture parameter>");
        continue;
      }
      // The texture parameter must be declared before the sampler. Its index is kept rather than a
      // pointer, so later pushes into params leave it valid.
      const int t = FindEffectParameter(*source, w[3]);
      if (t < 0 || m_params[static_cast<size_t>(t)].type->type != EffectType::Texture) {
        fail("sampler " + w[1] + " needs a texture parameter, not '" + w[3] + "'");
        continue;
      }
      if (m_samplers.size() >= D3D_MAX_SAMPLERS) {
        fail("too many samplers");
        continue;
      }
      m_samplers.push_back({w[1], static_cast<size_t>(t), {}});
      // Following "State = value" lines go to this sampler until another keyword changes the
      // context.
      ctx = Ctx::Sampler;
    } else if (key == "technique") {
      if (w.size() != 2) {
        fail("technique needs a name");
        continue;
      }
      m_techniques.push_back({w[1], {}});
      ctx = Ctx::None;
    } else if (key == "pass") {
      // A pass joins the most recent technique, and its line is kept for the later shader check.
      if (w.size() != 2 || m_techniques.empty()) {
        fail("pass needs a name and a technique before it");
        continue;
      }
      EffectPass p;
      p.name = w[1];
      p.line = lineNo;
      m_techniques.back().passes.push_back(std::move(p));
      ctx = Ctx::Pass;
    } else if (w.size() == 3 && w[1] == "=" && ctx == Ctx::Pass) {
      EffectPass& p = m_techniques.back().passes.back();
      // Shader names are stored as given and checked against glsl blocks only after the whole text
      // is read, so a block may come after the pass that names it.
      if (key == "VertexShader") {
        p.vertex = w[2];
        continue;
      }
      if (key == "PixelShader") {
        p.pixel = w[2];
        continue;
      }
      const StateName* s = nullptr;
      for (const StateName& r : kRenderStates)
        if (key == r.name) s = &r;
      DWORD value = 0;
      if (!s) {
        fail("unknown render state '" + key + "'");
      } else if (!ParseValue(s->kind, w[2], &value)) {
        fail("bad value '" + w[2] + "' for " + key);
      } else {
        p.states.push_back({s->state, value});
      }
    } else if (w.size() == 3 && w[1] == "=" && ctx == Ctx::Sampler) {
      const StateName* s = nullptr;
      for (const StateName& r : kSamplerStates)
        if (key == r.name) s = &r;
      DWORD value = 0;
      if (!s) {
        fail("unknown sampler state '" + key + "'");
      } else if (!ParseValue(s->kind, w[2], &value)) {
        fail("bad value '" + w[2] + "' for " + key);
      } else {
        m_samplers.back().states.push_back({s->state, value});
      }
    } else {
      fail("unexpected '" + key + "'");
    }
  }
  if (m_techniques.empty()) fail("no technique");
  if (!ok) return false;

  // These structural checks run only on an error-free parse and stop at the first problem. A
  // technique with no pass is reported without a line number.
  for (const EffectTechnique& t : m_techniques) {
    if (t.passes.empty()) {
      *errors += "effect: technique " + t.name + " has no pass\n";
      return false;
    }
    for (const EffectPass& p : t.passes) {
      if (!FindEffectBlock(*source, p.vertex) || !FindEffectBlock(*source, p.pixel)) {
        // Reports the pass's own line rather than the last line read.
        lineNo = p.line;
        fail("pass " + p.name + " needs VertexShader and PixelShader naming glsl blocks");
        return false;
      }
    }
  }
  return true;
}
