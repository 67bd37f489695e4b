/*
 * Reads a folder's sticky and group/other write bits with stat, then uses them to decide whether
 * another account's file may be acted on and to widen a new file's read bits.
 */
#include "convert/FolderSharing.h"

#include <sys/stat.h>
#include <unistd.h>

FolderAccess LookAtFolder(const std::string& folder) {
  FolderAccess access;
  struct stat st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return access;
  access.sticky = (st.st_mode & S_ISVTX) != 0;
  access.writers = st.st_mode & (S_IWGRP | S_IWOTH);
  return access;
}

bool MayActOn(const FolderAccess& access, uid_t owner) { return !access.sticky || owner == ::geteuid(); }

void LetFolderWritersRead(int fd, const FolderAccess& access) {
  mode_t readers = 0;
  // Each folder write bit maps to the matching read bit, so in a 0777 folder a 0600 file becomes
  // 0644.
  if (access.writers & S_IWGRP) readers |= S_IRGRP;
  if (access.writers & S_IWOTH) readers |= S_IROTH;
  struct stat st;
  if (readers == 0 || ::fstat(fd, &st) != 0 || (st.st_mode & readers) == readers) return;
  ::fchmod(fd, (st.st_mode & 07777) | readers);
}
