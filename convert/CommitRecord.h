// The record of a commit under way, which makes a commit all or none across
// a crash too. Before its first rename a commit writes into each folder it
// changes ".orvalen-<token>.commit": for every result name there, the
// number of its staged file and set-aside copy (StagingNames.h) and the
// identities (FileIdentity.h) of the staged file and of the file the name
// held before. It removes the record once every name is settled.
//
// A run that finds the record of a run that is over settles that commit
// before anything else, by one decision for the whole commit: finished
// when no staged file is left under its staged name, else undone. An undo
// is itself recorded (".orvalen-<token>.undo") before its first step, so a
// run cut while undoing, or one that could not put everything back, is
// undone further by the next run rather than taken for finished. Each
// step then acts only on files that are the commit's own by their
// identity: a file somebody else put at a result name since stays, and the
// earlier result it displaced then stays aside under its private name (the
// only private file a settled commit leaves behind).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/FileIdentity.h"
#include "convert/FolderSharing.h"
#include "platform/win32/ResultCodes.h"

struct CommitEntry {
  std::size_t index = 0;   // names the staged file and the set-aside copy
  std::string name;        // the result's name in the folder
  FileIdentity staged;     // the staged file when the commit began
  bool hadOld = false;     // whether the name held a file then
  FileIdentity old;        // that file
};

// Takes the identities of `entry.name`'s staged file `stagedPath` and of
// what `finalPath` holds. 0 or the errno value.
int TakeCommitIdentities(const std::string& stagedPath, const std::string& finalPath, CommitEntry* entry);

// Writes the record of run `token`'s commit into `folder` ("" or ending in
// '/') and makes it durable; accounts that may write into the folder can
// read it. S_OK or the failure.
HRESULT WriteCommitRecord(const std::string& folder, const std::string& token,
                          const std::vector<CommitEntry>& entries, const FolderAccess& access);

enum class CommitRecordState {
  kNone,     // there is none (or it is not a file)
  kCut,      // its writing was cut short: no rename had begun
  kWhole,    // read, with its entries
  kForeign,  // it cannot be read, or another version wrote it
};
CommitRecordState ReadCommitRecord(const std::string& folder, const std::string& token,
                                   std::vector<CommitEntry>* entries);

// Removes the record and then the mark of its undo.
void RemoveCommitRecord(const std::string& folder, const std::string& token);

// How a commit ended: known to the run that made it; after a crash it
// follows from the mark of an undo or from what is on disk.
enum class CommitOutcome { kUnknown, kDone, kFailed };

struct SettledCommit {
  // Nothing of the commit is left to do; otherwise the record stays for a
  // later run (a step failed, or a file could not be told).
  bool settled = false;
  // Set-aside copies kept because another file now holds their result's
  // name, as "<copy> for <name>".
  std::vector<std::string> kept;
};

// Finishes or undoes the recorded commit and deletes its staged files.
// Where the file system refuses hard links an earlier file goes back under
// its name by a rename that never replaces what holds the name.
SettledCommit SettleCommit(const std::string& folder, const std::string& token,
                           const std::vector<CommitEntry>& entries, CommitOutcome outcome,
                           const FolderAccess& access);
