// Drives VlxArray with a random sequence of operations and checks it against
// std::vector, so index arithmetic faults show up under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/VlxArray.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VlxArray<std::uint32_t> a;
  std::vector<std::uint32_t> model;
  // Each step reads two bytes, an operation and a value, so an odd trailing byte is ignored; the
  // model stops at 512 elements to keep runs short.
  for (std::size_t i = 0; i + 1 < size && model.size() < 512; i += 2) {
    const std::uint8_t op = data[i] % 4;
    const std::uint32_t v = data[i + 1];
    switch (op) {
      case 0:
        a.Add(v);
        model.push_back(v);
        break;
      case 1: {
        // The position may equal the count, which appends: with 3 elements and v = 7, 7 % 4 = 3
        // puts the value at the end.
        std::uint32_t at = static_cast<std::uint32_t>(v % (model.size() + 1));
        a.InsertAt(at, v);
        model.insert(model.begin() + at, v);
        break;
      }
      case 2:
        if (!model.empty()) {
          std::uint32_t at = static_cast<std::uint32_t>(v % model.size());
          // RemoveAt must return the element it removed, checked against the model before the
          // model erases it.
          if (a.RemoveAt(at) != model[at]) std::abort();
          model.erase(model.begin() + at);
        }
        break;
      case 3: {
        VlxArray<std::uint32_t> copy;
        // Assigning to a fresh array and back again must leave the contents unchanged.
        copy = a;
        a = copy;
        break;
      }
    }
    if (a.GetCount() != model.size()) std::abort();
  }
  for (std::size_t i = 0; i < model.size(); ++i)
    if (a[static_cast<std::uint32_t>(i)] != model[i]) std::abort();
  return 0;
}
