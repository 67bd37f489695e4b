// What tells a run's own file from any other file that takes its name after
// a crash. An inode number alone does not: a file system hands a freed
// number to the next new file, rewriting a file in place keeps it, and FAT,
// exFAT and SMB mounts without server inode numbers make numbers up anew
// at every mount (as does restoring a folder from a copy). What survives
// all of that and changes when anybody writes the file is its kind, its
// size, its modification time and its content; the identity keeps the
// first three and a digest of samples of the last (its first and last
// 64 KiB and blocks spread between them), which costs a few reads even for
// a result of gigabytes.
#pragma once

#include <cstdint>
#include <string>

struct FileIdentity {
  enum Kind : std::uint8_t { kFile = 'f', kLink = 'l', kOther = 'o' };
  Kind kind = kOther;
  std::uint64_t size = 0;
  std::int64_t mtimeSeconds = 0;
  std::uint32_t mtimeNanoseconds = 0;
  // Hexadecimal digest of the samples (of a link: of its target text);
  // empty when they could not be read.
  std::string sample;
};

// Takes the identity of what `path` names, without following a link and
// without opening anything but a regular file. 0, or the errno value.
int TakeFileIdentity(const std::string& path, FileIdentity* id);

enum class FileMatch {
  kAbsent,   // nothing has the name
  kSame,     // the file the identity was taken of
  kOther,    // something else has the name
  kUnknown,  // it could not be told (an error, no right to read it)
};

// Whether `path` still names the file `recorded` was taken of. Time stamps
// stored more coarsely than they were taken (FAT keeps two seconds, a copy
// may keep whole seconds or microseconds) still match when they lie within
// two seconds of each other.
FileMatch MatchFileIdentity(const std::string& path, const FileIdentity& recorded);

// The identity as one line of text without its newline, and back; false
// for text that is not one.
std::string FormatFileIdentity(const FileIdentity& id);
bool ParseFileIdentity(const std::string& text, FileIdentity* id);
