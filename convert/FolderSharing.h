// How a run's private files behave in a folder that several accounts write
// into. In an ordinary shared folder (mode 0777, say) any account may
// rename and remove any file, so a run of one account settles what a
// crashed run of another left; for that it must be able to read the other
// run's lock file and commit record. In a folder with the sticky bit
// (/tmp, a 1777 drop folder) each account may change only its own files,
// and a file there that looks like one of our private files but belongs to
// another account may have been planted to make this account's run move or
// remove its own files: such a run's files are never acted on.
#pragma once

#include <string>
#include <sys/types.h>

struct FolderAccess {
  bool sticky = false;        // only owners may rename or remove files
  mode_t writers = 0;         // S_IWGRP and S_IWOTH as the folder has them
};

// The folder's access ("" for the current one); all clear when it cannot
// be looked at.
FolderAccess LookAtFolder(const std::string& folder);

// Whether a private file owned by `owner` may be acted on in a folder with
// `access`.
bool MayActOn(const FolderAccess& access, uid_t owner);

// Lets every account that may write into the folder read the new private
// file `fd` (its owner's umask may have kept them out).
void LetFolderWritersRead(int fd, const FolderAccess& access);
