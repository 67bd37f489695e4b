// The names of a run's private files beside its results. Every name starts
// with ".orvalen-" and the run's token (16 hexadecimal digits drawn at
// random, so no two runs share one, on this machine or on any other that
// writes into the folder), and none depends on the length of a result's
// name:
//   .orvalen-<token>.lock      held locked while the run lives
//   .orvalen-<token>.commit    the record of a commit under way
//   .orvalen-<token>.undo      the commit is being undone (CommitRecord.h)
//   .orvalen-<token>-<n>.new   the run's n-th file, staged
//   .orvalen-<token>-<n>.old   the earlier file the n-th replaces, kept
//                              aside until the commit is done
#pragma once

#include <cstddef>
#include <string>

// A new token.
std::string NewStagingToken();

enum class StagingFileKind { kLock, kRecord, kUndo, kStaged, kAside };

std::string StagingFileName(const std::string& token, StagingFileKind kind, std::size_t index = 0);

// Parses a name of exactly the form above; false for any other name.
bool ParseStagingFileName(const std::string& name, std::string* token, StagingFileKind* kind, std::size_t* index);
