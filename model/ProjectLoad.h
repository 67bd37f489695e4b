// Opening a project file (.ovp). The application's open command and its
// start-up call this; it shows its own messages.
#pragma once

#include <cstdint>

class ConvertInfo;
class OvpSource;
class ProjectFileHost;

struct ProjectLoadResult {
  // 1 when the file was read and every record of its root table was known.
  int Result = 0;
  // Whether `model` now holds the file's project. False: the model, the
  // host's values and the open project are as they were.
  bool ModelReplaced = false;
  // Records that were not applied: unknown types (with the rest of their
  // table, which the reader cannot follow past them) and known records
  // with values the model refuses.
  std::uint32_t SkippedRecords = 0;
  // Links followed to find where a new group, layer or surface goes: the
  // measure by which loading is held linear in the number of records.
  std::uint64_t ListSteps = 0;
};

// Reads the project at `path` into a fresh model and, when its header,
// tables and pixel data are sound, lets `model` take it over
// (ConvertInfo::AdoptProject) and sets the host's ICM mode and loaded
// version. A file that cannot be opened, is not a project, has a version
// outside 16 to 25, or whose tables or pixel data are damaged is refused
// with its message and changes nothing ("message_error_load_bad_file" for
// damage; "message_error_out_of_memory" when the images do not fit).
// Skipped records are told with "message_warning_load_skipped_records"
// (file name and count), so the user can keep the original file.
ProjectLoadResult LoadProject(ConvertInfo& model, ProjectFileHost& host, const char* path);

// The same for a file already open (or bytes in memory); `path` only names
// it in the messages.
ProjectLoadResult LoadProjectFrom(ConvertInfo& model, ProjectFileHost& host, const OvpSource& file, const char* path);
