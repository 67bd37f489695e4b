/*
 * Converts framework vertex elements to Direct3D elements and copies terminated element lists into
 * a declaration's fixed array.
 */
#include "render/VlxVertexBuffer.h"

bool VlxIsVertexElementEnd(const VlxVertexElement& e) {
  return e.stream == 0xFF && e.offset == 0 && e.type == 0 && e.method == 0 && e.usage == 0 && e.usageIndex == 0;
}

D3DVERTEXELEMENT9 VlxVertexElementToD3d(const VlxVertexElement& e) {
  D3DVERTEXELEMENT9 d{e.stream, e.offset, 0, 0, 0, e.usageIndex};
  // Each code is shifted down by one. For example, type 3 becomes 2, usage 4 becomes 3, and method
  // 1 becomes 0. Codes past 17, 7 or 14 become 0xFF.
  d.Type = e.type == 0 ? static_cast<BYTE>(D3DDECLTYPE_UNUSED) : e.type <= 17 ? static_cast<BYTE>(e.type - 1) : 0xFF;
  d.Method = e.method <= 1 ? 0 : e.method <= 7 ? static_cast<BYTE>(e.method - 1) : 0xFF;
  d.Usage = e.usage <= 1 ? 0 : e.usage <= 14 ? static_cast<BYTE>(e.usage - 1) : 0xFF;
  return d;
}

void _VlxVertexDeclaration::SetElements(const VlxVertexElement* list) {
  for (std::uint32_t i = 0; i < kMaxElements; ++i) {
    m_elements[i] = list[i];
    // Copying stops at the first stream of 0xFF, whatever the element's other fields hold.
    if (list[i].stream == 0xFF) return;
  }
  // When no terminator appears in 256 elements, the last slot is overwritten so the stored list
  // always ends with the end marker.
  m_elements[kMaxElements - 1] = VlxVertexElementEnd();
}
