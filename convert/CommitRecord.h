// The record of a commit under way, which makes a commit all or none across
// a crash too. Before its first rename a commit writes into each folder it
// changes ".orvalen-<token>.commit": for every result name there, the
// number of its staged file and set-aside copy (StagingNames.h), the
// identity (inode number) of the staged file and of the file the name held
// before. It removes the record once every name is settled. A run that
// finds the record of a run that is over settles that commit before
// anything else: finished when every staged file already has its name,
// else undone; a set-aside copy is deleted only once its name holds a
// result again, and nothing is touched whose identity is not the recorded
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ResultCodes.h"

struct CommitEntry {
  std::size_t index = 0;      // names the staged file and the set-aside copy
  std::string name;           // the result's name in the folder
  std::uint64_t stagedId = 0;  // the staged file's inode number
  std::uint64_t oldId = 0;    // the earlier file's, 0 when there was none
};

// Writes the record of run `token`'s commit into `folder` ("" or ending in
// '/') and makes it durable. S_OK or the failure.
HRESULT WriteCommitRecord(const std::string& folder, const std::string& token,
                          const std::vector<CommitEntry>& entries);

enum class CommitRecordState { kNone, kCut, kWhole };
// Reads the record: kNone when there is none (or it is not a file), kCut
// when its writing was cut short (no rename had begun), kWhole with its
// entries.
CommitRecordState ReadCommitRecord(const std::string& folder, const std::string& token,
                                   std::vector<CommitEntry>* entries);

void RemoveCommitRecord(const std::string& folder, const std::string& token);

// How a commit ended: known to the run that made it; after a crash it
// follows from what is on disk (see above).
enum class CommitOutcome { kUnknown, kDone, kFailed };

// Finishes or undoes the recorded commit and deletes its staged files;
// true when nothing of it is left to do. Where the file system refuses
// hard links an earlier file goes back under its name by a rename that
// never replaces what holds the name.
bool SettleCommit(const std::string& folder, const std::string& token, const std::vector<CommitEntry>& entries,
                  CommitOutcome outcome);
