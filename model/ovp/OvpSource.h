// Random-access byte sources for the project file's plain parts. The
// header and preview readers take one of these, so the same checks run on
// a file (the thumbnailer, the project load) and on bytes in memory (the
// fuzz target, tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class OvpSource {
 public:
  virtual ~OvpSource() = default;
  // The number of bytes the source holds.
  virtual std::uint64_t Size() const = 0;
  // Copies `count` bytes from `offset` into `out`; false when the source
  // does not hold all of them (nothing is promised about `out` then).
  virtual bool ReadAt(std::uint64_t offset, void* out, std::size_t count) const = 0;
};

// Bytes in memory; the caller keeps them alive while the source is used.
class OvpMemorySource final : public OvpSource {
 public:
  OvpMemorySource(const void* data, std::size_t size);
  std::uint64_t Size() const override { return m_size; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t count) const override;

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

// A file opened read-only; closed when the object goes. Its size is taken
// once at Open: the readers bound every offset by it.
class OvpFileSource final : public OvpSource {
 public:
  OvpFileSource() = default;
  ~OvpFileSource() override;
  OvpFileSource(const OvpFileSource&) = delete;
  OvpFileSource& operator=(const OvpFileSource&) = delete;

  // Opens `path` (UTF-8); false when it cannot be opened or is not a
  // regular file (a fifo or device could block or never end). `error`
  // (may be null) receives the errno value of the failure, 0 for a name
  // that opened but is not a regular file (a folder, a pipe, a device).
  bool Open(const std::string& path, int* error = nullptr);
  bool IsOpen() const { return m_fd >= 0; }
  std::uint64_t Size() const override { return m_size; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t count) const override;

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};
