#include "platform/profile/PrivateProfile.h"

#include "platform/profile/IniDocument.h"
#include "platform/profile/ProfileEdit.h"
#include "platform/win32/FileReplace.h"
#include "platform/win32/OsError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole open file; false when it is larger than an ini file may
// be or cannot be read.
bool ReadAll(int fd, std::string* text) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > IniDocument::kMaxFileSize) {
    errno = EFBIG;
    return false;
  }
  text->clear();
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (text->size() + static_cast<std::size_t>(n) > IniDocument::kMaxFileSize) {
      errno = EFBIG;
      return false;
    }
    text->append(block, static_cast<std::size_t>(n));
  }
}

BOOL Fail(int err) {
  SetLastError(Win32ErrorFromErrno(err));
  return FALSE;
}

BOOL FailResult(HRESULT hr) {
  SetLastError(hr == STG_E_MEDIUMFULL ? ERROR_DISK_FULL : static_cast<DWORD>(hr & 0xFFFF));
  return FALSE;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Holds an exclusive lock on the file now at `path`. The file is replaced
// by rename, so after locking we make sure the locked file is still the one
// the name points at; otherwise a writer that finished meanwhile replaced
// it and we lock the new one.
class ProfileLock {
 public:
  ~ProfileLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // create: make the file when missing. Returns false with errno set.
  bool Acquire(const char* path, bool create) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      int fd = ::open(path, O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
      if (fd < 0) return false;
      while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
          int err = errno;
          ::close(fd);
          errno = err;
          return false;
        }
      }
      struct stat locked, named;
      if (::fstat(fd, &locked) == 0 && ::stat(path, &named) == 0 && locked.st_dev == named.st_dev &&
          locked.st_ino == named.st_ino) {
        m_fd = fd;
        return true;
      }
      ::close(fd);
    }
    errno = EBUSY;
    return false;
  }
  int Fd() const { return m_fd; }

 private:
  int m_fd = -1;
};

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                               DWORD size, const char* fileName) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  std::string value = defaultValue ? defaultValue : "";
  if (section && key && fileName) {
    try {
      IniDocument doc;
      std::string found;
      if (ReadProfile(fileName, &doc) && doc.Get(section, key, &found)) value = found;
    } catch (const std::bad_alloc&) {
    }
  }
  std::size_t n = value.size();
  if (n > size - 1) {
    n = size - 1;
    // Do not leave half a UTF-8 character at the end.
    std::size_t lead = n;
    while (lead > 0 && (static_cast<unsigned char>(value[lead]) & 0xC0) == 0x80) --lead;
    n = lead;
  }
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

bool ReadProfile(const char* file, IniDocument* doc) {
  doc->Parse("");
  int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  std::string text;
  bool ok = ReadAll(fd, &text);
  ::close(fd);
  if (ok) doc->Parse(text);
  return ok;
}

BOOL EditProfile(const char* file, bool create, const std::function<bool(IniDocument&)>& change) {
  if (!file || !*file) return Fail(EINVAL);
  try {
    if (!create) {
      struct stat st;
      if (::stat(file, &st) != 0 && errno == ENOENT) return TRUE;
    }
    ProfileLock lock;
    if (!lock.Acquire(file, create)) return Fail(errno);
    // A write-protected file stays unchanged (the rename would bypass it).
    struct stat locked;
    if (::fstat(lock.Fd(), &locked) != 0) return Fail(errno);
    if ((locked.st_mode & 0222) == 0) return Fail(EACCES);
    if (::access(file, W_OK) != 0) return Fail(errno);
    std::string text;
    if (!ReadAll(lock.Fd(), &text)) return Fail(errno);
    IniDocument doc;
    doc.Parse(text);
    if (!change(doc)) return TRUE;
    std::string updated = doc.Serialize();
    if (updated == text) return TRUE;

    FileReplace replace;
    int fd = -1;
    HRESULT hr = replace.Open(file, O_WRONLY, &fd);
    if (FAILED(hr)) return FailResult(hr);
    if (!WriteAll(fd, updated)) {
      int err = errno;
      ::close(fd);
      return Fail(err);
    }
    hr = SyncAndClose(fd);
    if (SUCCEEDED(hr)) hr = replace.Commit();
    if (FAILED(hr)) return FailResult(hr);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return Fail(ENOMEM);
  }
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
  if (!section || !fileName || !*fileName) return Fail(EINVAL);
  bool refused = false;
  BOOL ok = EditProfile(fileName, key && value, [&](IniDocument& doc) {
    if (!key) return doc.DeleteSection(section);  // no key: the whole section goes
    if (!value) return doc.DeleteKey(section, key);
    if (doc.Set(section, key, value)) return true;
    refused = true;
    return false;
  });
  if (refused) return Fail(EINVAL);
  return ok;
}
