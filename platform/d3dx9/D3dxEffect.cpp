/*
 * Builds Direct3D-style effects on OpenGL. D3DXCreateEffect parses the container text, links one
 * GL program per technique pass, and records each parameter's uniform location in that program.
 * The Set* calls only store float values in the parsed parameters, and texture references in
 * m_textures. Between Begin and End, BeginPass applies the pass's render states, sampler textures
 * and states, and program, then uploads every parameter. CommitChanges re-sends textures and
 * values inside a pass. Build failures come back as text in an ID3DXBuffer.
 */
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
#include "platform/d3dx9/EffectSource.h"
#include "platform/win32/OsError.h"

namespace {

// --- error buffers ---

class BufferImpl final : public ID3DXBuffer {
 public:
  // The bytes start zeroed; D3DXCreateEffect copies its messages into them.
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

// --- the compiled effect ---

using Type = EffectType;
using Parameter = EffectParameter;
using Technique = EffectTechnique;

// A pass's linked program and its parameters' uniform locations.
struct PassProgram {
  GLuint program = 0;
  std::vector<GLint> locations;  // per parameter
};

class EffectImpl final : public ID3DXEffect {
 public:
  // The effect holds a device reference for its whole life, since destruction deletes its programs
  // through the device.
  explicit EffectImpl(d3d9::DeviceImpl* device) : m_device(device) { m_device->AddRef(); }
  ~EffectImpl() override {
    for (IDirect3DBaseTexture9* t : m_textures)
      if (t) t->Release();
    for (std::vector<PassProgram>& t : m_programs)
      for (PassProgram& p : t)
        if (p.program) m_device->DeleteProgram(p.program);
    // A state block is still held here only when Begin ran without a matching End.
    if (m_saved) m_saved->Release();
    // Released last, after the programs are deleted through it.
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
    // The handle is the stored name's own pointer, so FindParam's first, address-only loop finds
    // it again.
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
  // Handles stay valid while the effect lives, because the name strings are not modified after
  // Build.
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
    // m_technique starts at 0, so the first technique is current until SetTechnique.
    return m_techniques.empty() ? nullptr : m_techniques[m_technique].name.c_str();
  }

  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (m_techniques.empty() || m_begun) return D3DERR_INVALIDCALL;
    if (passes) *passes = static_cast<UINT>(m_techniques[m_technique].passes.size());
    // Only the D3DXFX_DONOTSAVESTATE bit is tested; the whole device state is captured for End to
    // apply.
    if (!(flags & D3DXFX_DONOTSAVESTATE)) m_device->CreateStateBlock(D3DSBT_ALL, &m_saved);
    m_begun = true;
    return D3D_OK;
  }
  HRESULT BeginPass(UINT pass) override {
    if (!m_begun || m_inPass || pass >= m_techniques[m_technique].passes.size()) return D3DERR_INVALIDCALL;
    const EffectPass& p = m_techniques[m_technique].passes[pass];
    m_pass = pass;
    m_inPass = true;
    for (const auto& [state, value] : p.states)
      m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    for (size_t i = 0; i < m_samplers.size(); ++i) {
      const EffectSampler& s = m_samplers[i];
      // Sampler i uses texture stage i, matching the unit that Build assigned to its uniform.
      // s.texture indexes m_textures, which is kept per parameter.
      m_device->SetTexture(static_cast<DWORD>(i), m_textures[s.texture]);
      for (const auto& [state, value] : s.states)
        m_device->SetSamplerState(static_cast<DWORD>(i), static_cast<D3DSAMPLERSTATETYPE>(state), value);
    }
    const PassProgram& program = m_programs[m_technique][pass];
    m_device->SetProgram(program.program);
    Upload(program);
    return D3D_OK;
  }
  HRESULT CommitChanges() override {
    // Render and sampler states are not re-applied here, only textures and parameter values.
    if (!m_inPass) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < m_samplers.size(); ++i)
      m_device->SetTexture(static_cast<DWORD>(i), m_textures[m_samplers[i].texture]);
    Upload(m_programs[m_technique][m_pass]);
    return D3D_OK;
  }
  HRESULT EndPass() override {
    if (!m_inPass) return D3DERR_INVALIDCALL;
    // The program stays bound until End unbinds it.
    m_inPass = false;
    return D3D_OK;
  }
  HRESULT End() override {
    if (!m_begun) return D3DERR_INVALIDCALL;
    m_begun = m_inPass = false;
    m_device->SetProgram(0);
    if (m_saved) {
      // The saved block is applied after the program is unbound, which restores the state from
      // before Begin.
      m_saved->Apply();
      m_saved->Release();
      m_saved = nullptr;
    }
    return D3D_OK;
  }

  HRESULT SetBool(D3DXHANDLE p, BOOL b) override {
    const float f = b ? 1.0f : 0.0f;
    // Booleans and ints are stored as floats and become integers again only in Upload.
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
    // Texture parameters hold no floats; they go through SetTexture. Extra input is dropped: 5
    // floats into a float3 copy 3.
    if (param.type->type == Type::Texture) return D3DERR_INVALIDCALL;
    for (UINT k = 0; k < n && k < param.values.size(); ++k) param.values[k] = f[k];
    return D3D_OK;
  }
  HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) override { return SetVectorArray(p, v, 1); }
  HRESULT SetVectorArray(D3DXHANDLE p, const D3DXVECTOR4* v, UINT n) override {
    if (!v) return D3DERR_INVALIDCALL;
    // Example: one D3DXVECTOR4 into a float2 parameter copies x and y; into a float4[2] parameter,
    // n = 2 fills all 8 values.
    return SetElements(p, &v->x, n, 4);
  }
  HRESULT SetMatrix(D3DXHANDLE p, const D3DXMATRIX* m) override { return SetMatrixArray(p, m, 1); }
  HRESULT SetMatrixArray(D3DXHANDLE p, const D3DXMATRIX* m, UINT n) override {
    if (!m) return D3DERR_INVALIDCALL;
    // D3DX matrices are row-major, and the 16 floats are stored in that order; Upload's comment
    // explains the GLSL meaning.
    return SetElements(p, &m->_11, n, 16);
  }
  HRESULT SetMatrixPointerArray(D3DXHANDLE p, const D3DXMATRIX** m, UINT n) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> all(n);
    for (UINT i = 0; i < n; ++i) {
      if (!m[i]) return D3DERR_INVALIDCALL;
      all[i] = *m[i];
    }
    // The pointed-to matrices are copied into one contiguous array first; any null entry fails
    // before anything is stored.
    return SetMatrixArray(p, all.data(), n);
  }
  HRESULT SetMatrixTranspose(D3DXHANDLE p, const D3DXMATRIX* m) override { return SetMatrixTransposeArray(p, m, 1); }
  HRESULT SetMatrixTransposeArray(D3DXHANDLE p, const D3DXMATRIX* m, UINT n) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> all(n);
    // The transposed forms store the transpose, so GLSL then sees the matrix as given.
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
    IDirect3DBaseTexture9*& held = m_textures[static_cast<size_t>(i)];
    // AddRef before Release, so setting the same texture again never drops its last reference.
    if (texture) texture->AddRef();
    if (held) held->Release();
    held = texture;
    return D3D_OK;
  }
  HRESULT GetFloatArray(D3DXHANDLE p, FLOAT* f, UINT n) override {
    const int i = FindParam(p);
    if (i < 0 || !f) return D3DERR_INVALIDCALL;
    const std::vector<float>& v = m_params[static_cast<size_t>(i)].values;
    // Copies at most the parameter's own float count, so a larger n leaves the rest of f
    // untouched.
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
    // A type with no floats (texture) cannot take vectors or matrices.
    if (each == 0) return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < n && e < param.count; ++e)
      for (UINT k = 0; k < each && k < width; ++k) param.values[e * each + k] = f[e * width + k];
    return D3D_OK;
  }
  void Upload(const PassProgram& p) {
    // Every GL call runs under the device lock, with this program made current so the glUniform
    // calls reach it.
    d3d9::DeviceLock lock(m_device);
    glUseProgram(p.program);
    for (size_t i = 0; i < m_params.size(); ++i) {
      const GLint loc = p.locations[i];
      // -1 marks a parameter that this program does not use, or one whose type has no GLSL
      // uniform.
      if (loc < 0) continue;
      const Parameter& param = m_params[i];
      const GLsizei n = static_cast<GLsizei>(param.count);
      const float* v = param.values.data();
      switch (param.type->type) {
        case Type::Bool:
        case Type::Int: {
          std::vector<GLint> ints(param.values.size());
          // Values were stored as floats; example 3.0f uploads as 3.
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
        // Textures reach GLSL through the sampler units set in Build, not as uniforms.
        case Type::Texture: break;
      }
    }
  }

  std::atomic<ULONG> m_refs{1};
  d3d9::DeviceImpl* m_device;
  EffectSource m_source;
  // These aliases point into m_source and are declared after it, so they bind to the constructed
  // vectors.
  std::vector<EffectParameter>& m_params = m_source.params;
  std::vector<EffectSampler>& m_samplers = m_source.samplers;
  std::vector<EffectTechnique>& m_techniques = m_source.techniques;
  std::vector<IDirect3DBaseTexture9*> m_textures;  // references, per parameter
  std::vector<std::vector<PassProgram>> m_programs;  // per technique and pass
  size_t m_technique = 0;
  UINT m_pass = 0;
  bool m_begun = false;
  bool m_inPass = false;
  IDirect3DStateBlock9* m_saved = nullptr;
};

bool EffectImpl::Build(const std::string& text, std::string* errors) {
  if (!ParseEffectSource(text, &m_source, errors)) return false;
  // m_textures has one slot per parameter, null until SetTexture.
  m_textures.assign(m_params.size(), nullptr);
  const std::string preamble = EffectUniformPreamble(m_source);
  for (const Technique& t : m_techniques) {
    m_programs.emplace_back();
    for (const EffectPass& p : t.passes) {
      const EffectGlslBlock* vs = FindEffectBlock(m_source, p.vertex);
      const EffectGlslBlock* ps = FindEffectBlock(m_source, p.pixel);
      std::string log;
      PassProgram program;
      // Each #line line makes GLSL compiler messages count lines from the block's place in the
      // container file.
      program.program = m_device->CompileProgram(preamble, "#line " + std::to_string(vs->line) + "\n" + vs->code,
                                                 "#line " + std::to_string(ps->line) + "\n" + ps->code, &log);
      // The first failing pass stops the build; programs already linked are deleted by the
      // destructor when the caller releases the effect.
      if (!program.program) {
        *errors += "technique " + t.name + ", pass " + p.name + ": " + log;
        return false;
      }
      d3d9::DeviceLock lock(m_device);
      glUseProgram(program.program);
      for (const Parameter& param : m_params)
        program.locations.push_back(param.type->glsl ? glGetUniformLocation(program.program, param.name.c_str()) : -1);
      for (size_t i = 0; i < m_samplers.size(); ++i)
        glUniform1i(glGetUniformLocation(program.program, m_samplers[i].name.c_str()), static_cast<GLint>(i));
      m_programs.back().push_back(std::move(program));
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
    // The only reference is dropped, which deletes the effect. If creating the buffer fails, only
    // E_FAIL comes back.
    e->Release();
    // One extra byte holds the terminating NUL, so the buffer reads as a C string.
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
  // A failed open that leaves errno at 0 is reported as ENOENT.
  if (!file) return HResultFromErrno(errno ? errno : ENOENT);
  std::ostringstream text;
  // The file is read whole and in binary mode, so its bytes reach the parser unchanged.
  text << file.rdbuf();
  const std::string s = text.str();
  return D3DXCreateEffect(device, s.data(), static_cast<UINT>(s.size()), defines, include, flags, pool, effect,
                          errors);
}
