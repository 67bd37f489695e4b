#include "platform/d3dx9/D3dxEffect.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/D3d9Device.h"
#include "platform/win32/OsError.h"

namespace {

// --- error buffers ---

class BufferImpl final : public ID3DXBuffer {
 public:
  explicit BufferImpl(DWORD size) : m_bytes(size, 0) {}
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  void* GetBufferPointer() override { return m_bytes.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

 private:
  std::atomic<ULONG> m_refs{1};
  std::vector<char> m_bytes;
};

// --- the container's vocabulary ---

enum class Kind { Bool, Number, Blend, Cull, Cmp, BlendOp, Fill, StencilOp, Address, Filter, FloatBits };

struct NamedValue {
  const char* name;
  DWORD value;
};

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
const NamedValue kFilter[] = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}};

struct StateName {
  const char* name;
  DWORD state;
  Kind kind;
};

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

template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& word, DWORD* out) {
  for (const NamedValue& v : table)
    if (strcasecmp(v.name, word.c_str()) == 0) {
      *out = v.value;
      return true;
    }
  return false;
}

bool ParseNumber(const std::string& word, DWORD* out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 0);
  if (*end || errno) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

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

// --- the compiled effect ---

enum class Type { Bool, Int, Float, Float2, Float3, Float4, Matrix, Texture };

struct TypeInfo {
  const char* name;
  Type type;
  UINT floats;  // per element
  const char* glsl;
};
const TypeInfo kTypes[] = {{"bool", Type::Bool, 1, "bool"},     {"int", Type::Int, 1, "int"},
                           {"float", Type::Float, 1, "float"},  {"float2", Type::Float2, 2, "vec2"},
                           {"float3", Type::Float3, 3, "vec3"}, {"float4", Type::Float4, 4, "vec4"},
                           {"float4x4", Type::Matrix, 16, "mat4"}, {"texture", Type::Texture, 0, nullptr}};

struct Parameter {
  std::string name;
  std::string semantic;
  const TypeInfo* type;
  UINT count;  // array elements (1 for a plain parameter)
  std::vector<float> values;
  IDirect3DBaseTexture9* texture = nullptr;  // a reference
};

struct Sampler {
  std::string name;
  size_t texture;  // parameter index
  std::vector<std::pair<DWORD, DWORD>> states;
};

struct Pass {
  std::string name;
  std::string vertex, pixel;
  int line = 0;
  std::vector<std::pair<DWORD, DWORD>> states;
  GLuint program = 0;
  std::vector<GLint> locations;  // per parameter
};

struct Technique {
  std::string name;
  std::vector<Pass> passes;
};

struct GlslBlock {
  std::string name;
  std::string code;
  int line;
};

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

class EffectImpl final : public ID3DXEffect {
 public:
  explicit EffectImpl(d3d9::DeviceImpl* device) : m_device(device) { m_device->AddRef(); }
  ~EffectImpl() override {
    for (Parameter& p : m_params)
      if (p.texture) p.texture->Release();
    for (Technique& t : m_techniques)
      for (Pass& p : t.passes)
        if (p.program) m_device->DeleteProgram(p.program);
    if (m_saved) m_saved->Release();
    m_device->Release();
  }

  // Parses and compiles; messages go to `errors`, one per line.
  bool Build(const std::string& text, std::string* errors);

  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
    if (parent || !name) return nullptr;
    const int i = FindParam(name);
    return i < 0 ? nullptr : m_params[static_cast<size_t>(i)].name.c_str();
  }
  D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override {
    if (parent || !semantic) return nullptr;
    for (const Parameter& p : m_params)
      if (!p.semantic.empty() && p.semantic == semantic) return p.name.c_str();
    return nullptr;
  }
  D3DXHANDLE GetTechniqueByName(const char* name) override {
    const int i = FindTechnique(name);
    return i < 0 ? nullptr : m_techniques[static_cast<size_t>(i)].name.c_str();
  }
  D3DXHANDLE GetTechnique(UINT index) override {
    return index < m_techniques.size() ? m_techniques[index].name.c_str() : nullptr;
  }
  HRESULT SetTechnique(D3DXHANDLE technique) override {
    const int i = FindTechnique(technique);
    if (i < 0) return D3DERR_INVALIDCALL;
    m_technique = static_cast<size_t>(i);
    return D3D_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override {
    return m_techniques.empty() ? nullptr : m_techniques[m_technique].name.c_str();
  }

  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (m_techniques.empty() || m_begun) return D3DERR_INVALIDCALL;
    if (passes) *passes = static_cast<UINT>(m_techniques[m_technique].passes.size());
    if (!(flags & D3DXFX_DONOTSAVESTATE)) m_device->CreateStateBlock(D3DSBT_ALL, &m_saved);
    m_begun = true;
    return D3D_OK;
  }
  HRESULT BeginPass(UINT pass) override {
    if (!m_begun || m_inPass || pass >= m_techniques[m_technique].passes.size()) return D3DERR_INVALIDCALL;
    Pass& p = m_techniques[m_technique].passes[pass];
    m_pass = pass;
    m_inPass = true;
    for (const auto& [state, value] : p.states)
      m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    for (size_t i = 0; i < m_samplers.size(); ++i) {
      const Sampler& s = m_samplers[i];
      m_device->SetTexture(static_cast<DWORD>(i), m_params[s.texture].texture);
      for (const auto& [state, value] : s.states)
        m_device->SetSamplerState(static_cast<DWORD>(i), static_cast<D3DSAMPLERSTATETYPE>(state), value);
    }
    m_device->SetProgram(p.program);
    Upload(p);
    return D3D_OK;
  }
  HRESULT CommitChanges() override {
    if (!m_inPass) return D3DERR_INVALIDCALL;
    Pass& p = m_techniques[m_technique].passes[m_pass];
    for (size_t i = 0; i < m_samplers.size(); ++i)
      m_device->SetTexture(static_cast<DWORD>(i), m_params[m_samplers[i].texture].texture);
    Upload(p);
    return D3D_OK;
  }
  HRESULT EndPass() override {
    if (!m_inPass) return D3DERR_INVALIDCALL;
    m_inPass = false;
    return D3D_OK;
  }
  HRESULT End() override {
    if (!m_begun) return D3DERR_INVALIDCALL;
    m_begun = m_inPass = false;
    m_device->SetProgram(0);
    if (m_saved) {
      m_saved->Apply();
      m_saved->Release();
      m_saved = nullptr;
    }
    return D3D_OK;
  }

  HRESULT SetBool(D3DXHANDLE p, BOOL b) override {
    const float f = b ? 1.0f : 0.0f;
    return SetFloatArray(p, &f, 1);
  }
  HRESULT SetBoolArray(D3DXHANDLE p, const BOOL* b, UINT n) override {
    if (!b) return D3DERR_INVALIDCALL;
    std::vector<float> f(n);
    for (UINT i = 0; i < n; ++i) f[i] = b[i] ? 1.0f : 0.0f;
    return SetFloatArray(p, f.data(), n);
  }
  HRESULT SetInt(D3DXHANDLE p, INT n) override {
    const float f = static_cast<float>(n);
    return SetFloatArray(p, &f, 1);
  }
  HRESULT SetIntArray(D3DXHANDLE p, const INT* n, UINT count) override {
    if (!n) return D3DERR_INVALIDCALL;
    std::vector<float> f(count);
    for (UINT i = 0; i < count; ++i) f[i] = static_cast<float>(n[i]);
    return SetFloatArray(p, f.data(), count);
  }
  HRESULT SetFloat(D3DXHANDLE p, FLOAT v) override { return SetFloatArray(p, &v, 1); }
  HRESULT SetFloatArray(D3DXHANDLE p, const FLOAT* f, UINT n) override {
    const int i = FindParam(p);
    if (i < 0 || !f) return D3DERR_INVALIDCALL;
    Parameter& param = m_params[static_cast<size_t>(i)];
    if (param.type->type == Type::Texture) return D3DERR_INVALIDCALL;
    for (UINT k = 0; k < n && k < param.values.size(); ++k) param.values[k] = f[k];
    return D3D_OK;
  }
  HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) override { return SetVectorArray(p, v, 1); }
  HRESULT SetVectorArray(D3DXHANDLE p, const D3DXVECTOR4* v, UINT n) override {
    if (!v) return D3DERR_INVALIDCALL;
    return SetElements(p, &v->x, n, 4);
  }
  HRESULT SetMatrix(D3DXHANDLE p, const D3DXMATRIX* m) override { return SetMatrixArray(p, m, 1); }
  HRESULT SetMatrixArray(D3DXHANDLE p, const D3DXMATRIX* m, UINT n) override {
    if (!m) return D3DERR_INVALIDCALL;
    return SetElements(p, &m->_11, n, 16);
  }
  HRESULT SetMatrixPointerArray(D3DXHANDLE p, const D3DXMATRIX** m, UINT n) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> all(n);
    for (UINT i = 0; i < n; ++i) {
      if (!m[i]) return D3DERR_INVALIDCALL;
      all[i] = *m[i];
    }
    return SetMatrixArray(p, all.data(), n);
  }
  HRESULT SetMatrixTranspose(D3DXHANDLE p, const D3DXMATRIX* m) override { return SetMatrixTransposeArray(p, m, 1); }
  HRESULT SetMatrixTransposeArray(D3DXHANDLE p, const D3DXMATRIX* m, UINT n) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> all(n);
    for (UINT i = 0; i < n; ++i) D3DXMatrixTranspose(&all[i], &m[i]);
    return SetMatrixArray(p, all.data(), n);
  }
  HRESULT SetMatrixTransposePointerArray(D3DXHANDLE p, const D3DXMATRIX** m, UINT n) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> all(n);
    for (UINT i = 0; i < n; ++i) {
      if (!m[i]) return D3DERR_INVALIDCALL;
      D3DXMatrixTranspose(&all[i], m[i]);
    }
    return SetMatrixArray(p, all.data(), n);
  }
  HRESULT SetTexture(D3DXHANDLE p, IDirect3DBaseTexture9* texture) override {
    const int i = FindParam(p);
    if (i < 0 || m_params[static_cast<size_t>(i)].type->type != Type::Texture) return D3DERR_INVALIDCALL;
    Parameter& param = m_params[static_cast<size_t>(i)];
    if (texture) texture->AddRef();
    if (param.texture) param.texture->Release();
    param.texture = texture;
    return D3D_OK;
  }
  HRESULT GetFloatArray(D3DXHANDLE p, FLOAT* f, UINT n) override {
    const int i = FindParam(p);
    if (i < 0 || !f) return D3DERR_INVALIDCALL;
    const std::vector<float>& v = m_params[static_cast<size_t>(i)].values;
    for (UINT k = 0; k < n && k < v.size(); ++k) f[k] = v[k];
    return D3D_OK;
  }
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

 private:
  int FindParam(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < m_params.size(); ++i)
      if (m_params[i].name.c_str() == h) return static_cast<int>(i);
    for (size_t i = 0; i < m_params.size(); ++i)
      if (m_params[i].name == h) return static_cast<int>(i);
    return -1;
  }
  int FindTechnique(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < m_techniques.size(); ++i)
      if (m_techniques[i].name.c_str() == h || m_techniques[i].name == h) return static_cast<int>(i);
    return -1;
  }
  // n elements of `width` floats, spread over the parameter's own
  // element size (a vector into a float2 keeps its first two components).
  HRESULT SetElements(D3DXHANDLE p, const float* f, UINT n, UINT width) {
    const int i = FindParam(p);
    if (i < 0) return D3DERR_INVALIDCALL;
    Parameter& param = m_params[static_cast<size_t>(i)];
    const UINT each = param.type->floats;
    if (each == 0) return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < n && e < param.count; ++e)
      for (UINT k = 0; k < each && k < width; ++k) param.values[e * each + k] = f[e * width + k];
    return D3D_OK;
  }
  void Upload(const Pass& p) {
    d3d9::DeviceLock lock(m_device);
    glUseProgram(p.program);
    for (size_t i = 0; i < m_params.size(); ++i) {
      const GLint loc = p.locations[i];
      if (loc < 0) continue;
      const Parameter& param = m_params[i];
      const GLsizei n = static_cast<GLsizei>(param.count);
      const float* v = param.values.data();
      switch (param.type->type) {
        case Type::Bool:
        case Type::Int: {
          std::vector<GLint> ints(param.values.size());
          for (size_t k = 0; k < ints.size(); ++k) ints[k] = static_cast<GLint>(v[k]);
          glUniform1iv(loc, n, ints.data());
          break;
        }
        case Type::Float: glUniform1fv(loc, n, v); break;
        case Type::Float2: glUniform2fv(loc, n, v); break;
        case Type::Float3: glUniform3fv(loc, n, v); break;
        case Type::Float4: glUniform4fv(loc, n, v); break;
        // D3DX's row-major memory read as GLSL's column-major: the GLSL
        // matrix is the transpose, so `M * v` is mul(v, M).
        case Type::Matrix: glUniformMatrix4fv(loc, n, GL_FALSE, v); break;
        case Type::Texture: break;
      }
    }
  }

  std::atomic<ULONG> m_refs{1};
  d3d9::DeviceImpl* m_device;
  std::vector<Parameter> m_params;
  std::vector<Sampler> m_samplers;
  std::vector<Technique> m_techniques;
  size_t m_technique = 0;
  UINT m_pass = 0;
  bool m_begun = false;
  bool m_inPass = false;
  IDirect3DStateBlock9* m_saved = nullptr;
};

bool EffectImpl::Build(const std::string& text, std::string* errors) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::vector<GlslBlock> blocks;
  enum class Ctx { None, Sampler, Pass } ctx = Ctx::None;
  bool ok = true;
  auto fail = [&](const std::string& message) {
    *errors += "effect(" + std::to_string(lineNo) + "): " + message + "\n";
    ok = false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    const std::vector<std::string> w = Words(hash == std::string::npos ? line : line.substr(0, hash));
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "glsl") {
      if (w.size() != 2) {
        fail("glsl needs a name");
        continue;
      }
      GlslBlock b{w[1], "", lineNo + 1};
      bool closed = false;
      while (std::getline(in, line)) {
        ++lineNo;
        if (Words(line) == std::vector<std::string>{"endglsl"}) {
          closed = true;
          break;
        }
        b.code += line + "\n";
      }
      if (!closed) fail("glsl " + w[1] + " has no endglsl");
      blocks.push_back(b);
      ctx = Ctx::None;
    } else if (key == "parameter") {
      ctx = Ctx::None;
      // parameter <type> <name> [ [ n ] ] [ : semantic ] [ = values ]
      if (w.size() < 3) {
        fail("parameter needs a type and a name");
        continue;
      }
      const TypeInfo* type = nullptr;
      for (const TypeInfo& t : kTypes)
        if (w[1] == t.name) type = &t;
      if (!type) {
        fail("unknown type '" + w[1] + "'");
        continue;
      }
      Parameter p{w[2], "", type, 1, {}};
      size_t i = 3;
      if (i < w.size() && w[i] == "[") {
        DWORD n = 0;
        if (i + 2 >= w.size() || !ParseNumber(w[i + 1], &n) || w[i + 2] != "]" || n == 0 || n > 256 ||
            type->type == Type::Texture) {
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
      p.values.assign(static_cast<size_t>(type->floats) * p.count, 0.0f);
      if (i < w.size() && w[i] == "=") {
        size_t k = 0;
        for (++i; i < w.size(); ++i, ++k) {
          char* end = nullptr;
          float v = std::strtof(w[i].c_str(), &end);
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
      if (FindParam(p.name.c_str()) >= 0) fail("parameter " + p.name + " declared twice");
      m_params.push_back(std::move(p));
    } else if (key == "sampler") {
      if (w.size() != 4 || w[2] != "=") {
        fail("sampler needs: sampler <name> = <texture parameter>");
        continue;
      }
      const int t = FindParam(w[3].c_str());
      if (t < 0 || m_params[static_cast<size_t>(t)].type->type != Type::Texture) {
        fail("sampler " + w[1] + " needs a texture parameter, not '" + w[3] + "'");
        continue;
      }
      if (m_samplers.size() >= D3D_MAX_SAMPLERS) {
        fail("too many samplers");
        continue;
      }
      m_samplers.push_back({w[1], static_cast<size_t>(t), {}});
      ctx = Ctx::Sampler;
    } else if (key == "technique") {
      if (w.size() != 2) {
        fail("technique needs a name");
        continue;
      }
      m_techniques.push_back({w[1], {}});
      ctx = Ctx::None;
    } else if (key == "pass") {
      if (w.size() != 2 || m_techniques.empty()) {
        fail("pass needs a name and a technique before it");
        continue;
      }
      Pass p;
      p.name = w[1];
      p.line = lineNo;
      m_techniques.back().passes.push_back(std::move(p));
      ctx = Ctx::Pass;
    } else if (w.size() == 3 && w[1] == "=" && ctx == Ctx::Pass) {
      Pass& p = m_techniques.back().passes.back();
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

  // Every parameter and sampler is a uniform of both stages.
  std::string preamble;
  for (const Parameter& p : m_params) {
    if (!p.type->glsl) continue;
    preamble += std::string("uniform ") + p.type->glsl + " " + p.name;
    if (p.count > 1) preamble += "[" + std::to_string(p.count) + "]";
    preamble += ";\n";
  }
  for (const Sampler& s : m_samplers) preamble += "uniform sampler2D " + s.name + ";\n";
  auto findBlock = [&](const std::string& name) -> const GlslBlock* {
    for (const GlslBlock& b : blocks)
      if (b.name == name) return &b;
    return nullptr;
  };
  for (Technique& t : m_techniques) {
    if (t.passes.empty()) {
      *errors += "effect: technique " + t.name + " has no pass\n";
      return false;
    }
    for (Pass& p : t.passes) {
      const GlslBlock* vs = findBlock(p.vertex);
      const GlslBlock* ps = findBlock(p.pixel);
      if (!vs || !ps) {
        lineNo = p.line;
        fail("pass " + p.name + " needs VertexShader and PixelShader naming glsl blocks");
        return false;
      }
      std::string log;
      p.program = m_device->CompileProgram(preamble, "#line " + std::to_string(vs->line) + "\n" + vs->code,
                                           "#line " + std::to_string(ps->line) + "\n" + ps->code, &log);
      if (!p.program) {
        *errors += "technique " + t.name + ", pass " + p.name + ": " + log;
        return false;
      }
      d3d9::DeviceLock lock(m_device);
      glUseProgram(p.program);
      for (const Parameter& param : m_params)
        p.locations.push_back(param.type->glsl ? glGetUniformLocation(p.program, param.name.c_str()) : -1);
      for (size_t i = 0; i < m_samplers.size(); ++i)
        glUniform1i(glGetUniformLocation(p.program, m_samplers[i].name.c_str()), static_cast<GLint>(i));
    }
  }
  return true;
}

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new (std::nothrow) BufferImpl(size);
  return *buffer ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const void* defines,
                         const void* include, DWORD, const void* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  if (effect) *effect = nullptr;
  if (errors) *errors = nullptr;
  if (!device || !data || !effect || defines || include || pool) return D3DERR_INVALIDCALL;
  auto* e = new (std::nothrow) EffectImpl(static_cast<d3d9::DeviceImpl*>(device));
  if (!e) return E_OUTOFMEMORY;
  std::string messages;
  if (!e->Build(std::string(static_cast<const char*>(data), length), &messages)) {
    e->Release();
    if (errors && SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(messages.size() + 1), errors)))
      std::memcpy((*errors)->GetBufferPointer(), messages.c_str(), messages.size() + 1);
    return E_FAIL;
  }
  *effect = e;
  return D3D_OK;
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path, const void* defines,
                                  const void* include, DWORD flags, const void* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors) {
  if (effect) *effect = nullptr;
  if (errors) *errors = nullptr;
  if (!path) return D3DERR_INVALIDCALL;
  std::ifstream file(path, std::ios::binary);
  if (!file) return HResultFromErrno(errno ? errno : ENOENT);
  std::ostringstream text;
  text << file.rdbuf();
  const std::string s = text.str();
  return D3DXCreateEffect(device, s.data(), static_cast<UINT>(s.size()), defines, include, flags, pool, effect,
                          errors);
}
