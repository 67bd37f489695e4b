/*
 * Builds record tables into a shared content buffer. Each adder goes through Add, which puts the
 * data in the record's value field or appends it to the content at once. Serialise then appends
 * the table itself and empties the record list, so a table's out-of-line data always lies before
 * the table that refers to it. Table fields are written little-endian one byte at a time.
 */
#include <cmath>
#include <cstring>

#include "model/ProjectTable.h"

namespace {

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // The low byte goes first, whatever the host's byte order.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::uint32_t TableElementSize(std::uint32_t dataType) {
  switch (dataType) {
    case kRecordI32:
    case kRecordF32:
      return 4;
    case kRecordString:
      return 1;
    case kRecordF64:
    case kRecordU64:
      return 8;
    default:
      // A size of 0 makes the reader's GetData refuse the record.
      return 0;
  }
}

void ProjectTableBuilder::Add(std::uint32_t type, std::uint32_t dataType, std::uint32_t count,
                              const void* data) {
  TableRecord r{type, count, dataType, 0};
  const std::uint64_t bytes = std::uint64_t{count} * TableElementSize(dataType);
  // A string always goes out of line, even "" which takes 1 byte, because the reader takes strings
  // only from out-of-line data.
  if (bytes <= 4 && dataType != kRecordString) {
    if (bytes) std::memcpy(&r.Value, data, bytes);
  } else {
    // The content size before the insert is exactly where the data lands.
    r.Value = static_cast<std::uint32_t>(m_content.size());
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_content.insert(m_content.end(), p, p + bytes);
  }
  m_records.push_back(r);
}

void ProjectTableBuilder::AddI32(std::uint32_t type, std::int32_t value) {
  const std::uint32_t le = static_cast<std::uint32_t>(value);
  Add(type, kRecordI32, 1, &le);
}

void ProjectTableBuilder::AddF32(std::uint32_t type, float value) {
  // The check throws before Add, so neither a record nor data for the value is added.
  if (!std::isfinite(value)) throw ProjectNonFiniteValue{type};
  Add(type, kRecordF32, 1, &value);
}

void ProjectTableBuilder::AddF32Bits(std::uint32_t type, float value) {
  if (!std::isfinite(value)) throw ProjectNonFiniteValue{type};
  Add(type, kRecordI32, 1, &value);
}

void ProjectTableBuilder::AddF64(std::uint32_t type, double value) {
  if (!std::isfinite(value)) throw ProjectNonFiniteValue{type};
  Add(type, kRecordF64, 1, &value);
}

void ProjectTableBuilder::AddString(std::uint32_t type, const char* text) {
  // A null pointer is stored as the empty string, with a count of 1.
  if (!text) text = "";
  Add(type, kRecordString, static_cast<std::uint32_t>(std::strlen(text) + 1), text);
}

void ProjectTableBuilder::AddOffsets(std::uint32_t type, std::span<const std::uint32_t> offsets) {
  Add(type, kRecordI32, static_cast<std::uint32_t>(offsets.size()), offsets.data());
}

std::uint32_t ProjectTableBuilder::AddU64(std::uint32_t type, std::uint64_t value) {
  // Eight bytes never fit inline, so this position is where Add puts the data; PatchContentU64
  // rewrites it there later.
  const std::uint32_t at = static_cast<std::uint32_t>(m_content.size());
  Add(type, kRecordU64, 1, &value);
  return at;
}

std::uint32_t ProjectTableBuilder::Serialise() {
  const std::uint32_t at = static_cast<std::uint32_t>(m_content.size());
  AppendU32(m_content, static_cast<std::uint32_t>(m_records.size()));
  for (const TableRecord& r : m_records) {
    AppendU32(m_content, r.Type);
    AppendU32(m_content, r.Count);
    AppendU32(m_content, r.DataType);
    AppendU32(m_content, r.Value);
  }
  AppendU32(m_content, kTableEndMarker);
  // Clearing lets the next table start empty while the content keeps growing.
  m_records.clear();
  return at;
}

void PatchContentU64(std::vector<std::uint8_t>& content, std::uint32_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) content[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
