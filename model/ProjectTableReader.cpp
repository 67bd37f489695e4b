/*
 * Reads a project file's deciphered content as record tables. ParseTable turns a table offset into
 * its records, and GetData resolves a record to its bytes: either its own value field or an
 * out-of-line block in the content. The typed getters check the data type and count before
 * reading. Every bound is compared in 64-bit arithmetic or by subtraction, so a large count or
 * offset cannot wrap past the content's end. String bytes that fail a strict UTF-8 check are
 * converted from Windows-1251.
 */
#include <cstring>

#include "framework/XmlTextConvert.h"
#include "model/ProjectTable.h"
#include "platform/win32/CodePage.h"

namespace {

std::uint32_t U32At(std::span<const std::uint8_t> b, std::uint64_t at) {
  // Little-endian with no bounds check of its own, so callers check that four bytes remain. The
  // top byte is widened before the shift, so a byte of 0x80 or more is not shifted into the sign
  // of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool IsUtf8(const std::string& text) {
  // MultiByteToWideChar returns 0 for a zero length, so without this an empty text would count as
  // not UTF-8.
  if (text.empty()) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                             0) > 0;
}

}  // namespace

bool ProjectTableReader::ParseTable(std::uint32_t offset, std::vector<TableRecord>& records) const {
  records.clear();
  const std::uint64_t size = m_content.size();
  // Eight bytes are the least any table takes: the count and the end marker of a table with n = 0.
  if (offset > size || size - offset < 8) return false;
  const std::uint32_t n = U32At(m_content, offset);
  // Count, records and end marker must all lie inside the content.
  const std::uint64_t bytes = 8 + std::uint64_t{n} * kTableRecordSize;
  if (bytes > size - offset) return false;
  // For example, n = 2 at offset 0 needs 40 bytes; the records start at 4 and 20 and the end
  // marker sits at 36.
  const std::uint64_t end = offset + 4 + std::uint64_t{n} * kTableRecordSize;
  if (U32At(m_content, end) != kTableEndMarker) return false;
  records.reserve(n);
  for (std::uint64_t at = offset + 4; at < end; at += kTableRecordSize)
    records.push_back({U32At(m_content, at), U32At(m_content, at + 4), U32At(m_content, at + 8),
                       U32At(m_content, at + 12)});
  return true;
}

bool ProjectTableReader::GetData(const TableRecord& record, std::span<const std::uint8_t>& data) const {
  const std::uint32_t element = TableElementSize(record.DataType);
  if (element == 0) return false;
  const std::uint64_t bytes = std::uint64_t{record.Count} * element;
  // This is the same placement rule the builder's Add uses. An inline span points into `record`
  // itself, so the record must outlive `data`.
  if (bytes <= 4 && record.DataType != kRecordString) {
    data = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&record.Value), bytes);
    return true;
  }
  // The block is checked by subtraction rather than by adding Value and bytes, which could
  // overflow.
  if (record.Value > m_content.size() || bytes > m_content.size() - record.Value) return false;
  data = m_content.subspan(record.Value, bytes);
  return true;
}

bool ProjectTableReader::GetI32(const TableRecord& record, std::int32_t& value) const {
  if (record.DataType != kRecordI32 || record.Count != 1) return false;
  value = static_cast<std::int32_t>(record.Value);
  return true;
}

bool ProjectTableReader::GetF32(const TableRecord& record, float& value, bool bitsInI32) const {
  if (record.Count != 1) return false;
  if (record.DataType != kRecordF32 && !(bitsInI32 && record.DataType == kRecordI32)) return false;
  std::memcpy(&value, &record.Value, 4);
  return true;
}

bool ProjectTableReader::GetF64(const TableRecord& record, double& value) const {
  if (record.Count != 1) return false;
  // An f32 always sits in the value field, and widening it to double is exact.
  if (record.DataType == kRecordF32) {
    float f;
    std::memcpy(&f, &record.Value, 4);
    value = f;
    return true;
  }
  std::span<const std::uint8_t> data;
  if (record.DataType != kRecordF64 || !GetData(record, data)) return false;
  std::memcpy(&value, data.data(), 8);
  return true;
}

bool ProjectTableReader::GetU64(const TableRecord& record, std::uint64_t& value) const {
  if (record.Count != 1) return false;
  if (record.DataType == kRecordI32) {
    // The value is zero-extended, so an i32 of -1 reads as 4294967295.
    value = record.Value;
    return true;
  }
  std::span<const std::uint8_t> data;
  if (record.DataType != kRecordU64 || !GetData(record, data)) return false;
  value = 0;
  // The value is assembled from byte 7 down, so it reads as little-endian whatever the host order.
  for (int i = 7; i >= 0; --i) value = (value << 8) | data[i];
  return true;
}

bool ProjectTableReader::GetString(const TableRecord& record, std::string& text) const {
  std::span<const std::uint8_t> data;
  if (record.DataType != kRecordString || record.Count == 0 || !GetData(record, data)) return false;
  // The text must end inside its own field.
  const void* nul = std::memchr(data.data(), 0, data.size());
  if (!nul) return false;
  // Only the bytes before the first NUL are kept, so a NUL early in the field shortens the text.
  text.assign(reinterpret_cast<const char*>(data.data()),
              static_cast<const std::uint8_t*>(nul) - data.data());
  if (!IsUtf8(text)) text = Cp1251ToUtf8(text);
  return true;
}

bool ProjectTableReader::GetOffsets(const TableRecord& record, std::vector<std::uint32_t>& offsets) const {
  std::span<const std::uint8_t> data;
  offsets.clear();
  // A count of 0 gives an empty list and true. A count of 1 gives the one offset held in the value
  // field. A count of 3 reads a 12-byte out-of-line block.
  if (record.DataType != kRecordI32 || !GetData(record, data)) return false;
  offsets.reserve(record.Count);
  for (std::uint64_t at = 0; at < data.size(); at += 4) offsets.push_back(U32At(data, at));
  return true;
}
