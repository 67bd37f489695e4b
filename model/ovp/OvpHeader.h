// The plain header at the start of a project file: what the project save
// writes in front of the enciphered table and what the project load and the
// thumbnailer read back. No key is needed for any of it.
//
// Layout (little-endian u32 each): magic "OVPF", version, NumberBlocks,
// flags, table-block offset, then the u32 at 20 when flag bit 0 is set
// (16 in files we write), then the preview-block offset when flag bit 1 is
// set. Files with bit 0 clear are older than version 14; their preview
// offset sits at 20.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ovp/OvpSource.h"

constexpr std::uint8_t kOvpMagic[4] = {'O', 'V', 'P', 'F'};
constexpr std::uint32_t kOvpVersion = 25;        // the version we write
constexpr std::uint32_t kOvpFlagField20 = 1u;    // bit 0: the u32 at 20 is present
constexpr std::uint32_t kOvpFlagPreview = 2u;    // bit 1: a preview-block offset follows
constexpr std::uint32_t kOvpField20Value = 16;   // what we write at 20
constexpr std::uint32_t kOvpNoTable = 0xFFFFFFFFu;  // a table offset loaders refuse

// Why reading the plain parts failed.
enum class OvpStatus {
  Ok,
  NotProject,   // no "OVPF" at the start
  BadHeader,    // the header is cut short or its fields contradict each other
  NoPreview,    // flag bit 1 is clear: the file carries no preview
  BadPreview,   // the preview block lies outside the file or claims too much
  OutOfMemory,
};

struct OvpHeader {
  std::uint32_t version = 0;
  std::uint32_t numberBlocks = 0;   // the pixel data starts at numberBlocks × 16384
  std::uint32_t flags = 0;
  std::uint32_t tableOffset = 0;    // not checked by the reader: the table is the load's
  std::uint32_t field20 = 0;        // only meaningful with flag bit 0
  std::uint32_t previewOffset = 0;  // only meaningful with flag bit 1

  bool HasPreview() const { return (flags & kOvpFlagPreview) != 0; }
};

// The header's size in bytes for these flags: 20, 24 or 28.
std::uint32_t OvpHeaderSize(std::uint32_t flags);

// Reads the header field by field in file order, as the flags say they are
// present. Refuses (with the reason) only a file without the magic and a
// header cut short; every version and flag combination is taken as it is,
// for the caller to check the versions it can load. The project load reads
// with this.
OvpStatus ReadOvpHeaderFields(const OvpSource& source, OvpHeader& header);

// ReadOvpHeaderFields with the thumbnailer's stricter check: also refuses
// as BadHeader a file with flag bit 0 clear whose version is above 13, and
// a file of version below 13 whose u32 at 20 is above 13.
OvpStatus ReadOvpHeader(const OvpSource& source, OvpHeader& header);

// The header's bytes: the fields the flags say are present, in file order.
std::vector<std::uint8_t> EncodeOvpHeader(const OvpHeader& header);
