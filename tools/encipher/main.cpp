// orvalen-encipher [-d] <input> <output>
//
// Writes the enciphered container of <input> (or, with -d, the plain bytes
// of a container) to <output>, under the key the program is built with.
// The build runs it to turn the asset sources into the run-time files.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/AesCipher.h"

namespace {

bool ReadAll(const char* path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.flush();
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool decipher = argc == 4 && std::strcmp(argv[1], "-d") == 0;
  if (argc != 3 && !decipher) {
    std::fprintf(stderr, "usage: orvalen-encipher [-d] <input> <output>\n");
    return 2;
  }
  const char* input = argv[argc - 2];
  const char* output = argv[argc - 1];
  std::vector<uint8_t> data;
  if (!ReadAll(input, &data)) {
    std::fprintf(stderr, "orvalen-encipher: cannot read %s\n", input);
    return 1;
  }
  if (data.size() > 0xFFFFFFF0u) {
    std::fprintf(stderr, "orvalen-encipher: %s is too large\n", input);
    return 1;
  }
  std::vector<uint8_t> result;
  uint32_t length = 0;
  HRESULT hr;
  if (decipher) {
    result.resize(data.size() > 4 ? data.size() - 4 : 1);
    hr = AesDecryptBuffer(data.data(), result.data(), uint32_t(data.size()), &length);
  } else {
    result.resize(AesContainerSize(data.size()));
    hr = AesEncryptBuffer(data.data(), result.data(), uint32_t(data.size()), &length);
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "orvalen-encipher: %s is not an enciphered container\n", input);
    return 1;
  }
  if (!WriteAll(output, result.data(), length)) {
    std::fprintf(stderr, "orvalen-encipher: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
