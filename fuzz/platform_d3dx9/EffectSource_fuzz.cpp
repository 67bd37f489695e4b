// Effect files are read by the container parser before any GL is touched:
// any text is refused with a message or gives an effect whose references
// all hold (samplers name texture parameters, passes name GLSL blocks,
// parameter values fit their type).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/d3dx9/EffectSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  EffectSource source;
  std::string errors;
  if (!ParseEffectSource(text, &source, &errors)) {
    if (errors.empty()) std::abort();
    return 0;
  }
  if (source.techniques.empty()) std::abort();
  for (const EffectTechnique& t : source.techniques) {
    if (t.passes.empty()) std::abort();
    for (const EffectPass& p : t.passes)
      if (!FindEffectBlock(source, p.vertex) || !FindEffectBlock(source, p.pixel)) std::abort();
  }
  for (const EffectParameter& p : source.params)
    if (!p.type || p.count == 0 || p.values.size() != std::size_t(p.type->floats) * p.count) std::abort();
  for (const EffectSampler& s : source.samplers)
    if (s.texture >= source.params.size() || source.params[s.texture].type->type != EffectType::Texture) std::abort();
  EffectUniformPreamble(source);
  return 0;
}
