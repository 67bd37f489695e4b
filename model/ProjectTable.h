// The record tables of a project file's enciphered part. A table is a u32
// record count, 16 bytes a record (type, count, data type, value) and a
// u32 end marker 0xFFFFFFFF. A record's data sits in its value field when
// it takes at most 4 bytes and is not a string; otherwise the value is the
// content offset of the data. Tables and out-of-line data share one byte
// string (the content); a content offset counts from its start.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Record data types.
constexpr std::uint32_t kRecordI32 = 1;
constexpr std::uint32_t kRecordF32 = 2;
constexpr std::uint32_t kRecordString = 3;  // NUL-terminated; count = length + 1
constexpr std::uint32_t kRecordF64 = 4;
constexpr std::uint32_t kRecordU64 = 5;
constexpr std::uint32_t kTableEndMarker = 0xFFFFFFFFu;
constexpr std::uint32_t kTableRecordSize = 16;

struct TableRecord {
  std::uint32_t Type = 0;
  std::uint32_t Count = 0;
  std::uint32_t DataType = 0;
  std::uint32_t Value = 0;
};

// Bytes one element of the data type takes; 0 for an unknown type.
std::uint32_t TableElementSize(std::uint32_t dataType);

// Thrown by the builder for a number that is not finite: a project never
// stores NaN or an infinity, which no reader could place.
struct ProjectNonFiniteValue {
  std::uint32_t type;  // the record's type
};

// Builds one table whose out-of-line data goes to the end of `content` as
// each record is added. The floating-point adders throw
// ProjectNonFiniteValue for a value that is not finite. Content offsets are u32: the caller keeps the
// content below 4 GiB (ContentFits).
class ProjectTableBuilder {
 public:
  explicit ProjectTableBuilder(std::vector<std::uint8_t>& content) : m_content(content) {}

  void AddI32(std::uint32_t type, std::int32_t value);
  void AddU32(std::uint32_t type, std::uint32_t value) { AddI32(type, static_cast<std::int32_t>(value)); }
  void AddF32(std::uint32_t type, float value);
  // Data type i32 holding the float's bits (the canvas records).
  void AddF32Bits(std::uint32_t type, float value);
  void AddF64(std::uint32_t type, double value);
  void AddString(std::uint32_t type, const char* text);
  // An i32 array of content offsets: one inline, more out of line.
  void AddOffsets(std::uint32_t type, std::span<const std::uint32_t> offsets);
  // A u64 always stored out of line; returns the content offset of its 8
  // bytes so that the value can be patched later.
  std::uint32_t AddU64(std::uint32_t type, std::uint64_t value);

  // Appends the table (count, records, end marker) to the content and
  // returns its content offset.
  std::uint32_t Serialise();

  // Whether the content still fits the u32 offsets of the format.
  static bool ContentFits(const std::vector<std::uint8_t>& content) { return content.size() < 0xFFFFFF00u; }

 private:
  void Add(std::uint32_t type, std::uint32_t dataType, std::uint32_t count, const void* data);
  std::vector<std::uint8_t>& m_content;
  std::vector<TableRecord> m_records;
};

// Writes v little-endian at content[at..at+8).
void PatchContentU64(std::vector<std::uint8_t>& content, std::uint32_t at, std::uint64_t v);

// Reads tables and record data out of deciphered content. Every count,
// offset and length is checked against the content's bounds; nothing read
// from the content is trusted.
class ProjectTableReader {
 public:
  explicit ProjectTableReader(std::span<const std::uint8_t> content) : m_content(content) {}

  // The records of the table at `offset`; false (records empty) when the
  // table, its records or its end marker do not lie inside the content.
  bool ParseTable(std::uint32_t offset, std::vector<TableRecord>& records) const;
  // The record's data bytes (count × element size): its value field or
  // its out-of-line block. False for an unknown data type or data outside
  // the content.
  bool GetData(const TableRecord& record, std::span<const std::uint8_t>& data) const;

  // Each false when the record is not of a fitting data type or its data
  // is bad. A single i32 (or u32).
  bool GetI32(const TableRecord& record, std::int32_t& value) const;
  // A single f32; with `bitsInI32` an i32 record holding f32 bits is taken.
  bool GetF32(const TableRecord& record, float& value, bool bitsInI32 = false) const;
  // A single f64 (an f32 record is widened).
  bool GetF64(const TableRecord& record, double& value) const;
  // A u64, or a single i32 taken as an unsigned 32-bit value.
  bool GetU64(const TableRecord& record, std::uint64_t& value) const;
  // A string whose NUL lies inside its data. Text that is not UTF-8 is
  // taken as Windows-1251 (files written on Windows) and converted.
  bool GetString(const TableRecord& record, std::string& text) const;
  // The offsets of a child list (one inline, more out of line).
  bool GetOffsets(const TableRecord& record, std::vector<std::uint32_t>& offsets) const;

 private:
  std::span<const std::uint8_t> m_content;
};
