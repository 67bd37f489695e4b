// One folder's turn among the runs that change its result names. Two runs
// that commit into one folder at one moment, or a run that settles what a
// crashed run left while another commits, would otherwise interleave their
// renames: the names would end up holding files of both, and one run would
// set aside the other's file in place of the one it recorded. A run takes
// the folder's turn (an exclusive lock on the folder itself, which needs
// no file of its own and which every account that can list the folder can
// take) for its whole commit, and while it settles leftovers.
#pragma once

#include <string>

class FolderTurn {
 public:
  // How long a run waits for its turn before it gives up: a commit takes
  // a moment, so a turn held this long is held by something stuck.
  static constexpr int kWaitMilliseconds = 60'000;

  FolderTurn() = default;
  // Gives the turn back.
  ~FolderTurn();
  FolderTurn(FolderTurn&& other) noexcept;
  FolderTurn& operator=(FolderTurn&& other) noexcept;
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

  // Waits for the turn of `folder` ("" for the current one, else ending in
  // '/'). 0 once it is this run's; 0 too where the folder cannot be opened
  // or takes no locks (a network share that refuses them), which leaves
  // nothing to take turns with; EWOULDBLOCK when another run kept it past
  // the wait.
  int Take(const std::string& folder);

 private:
  void Give();

  int m_fd = -1;
};
