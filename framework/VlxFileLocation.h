// A list of folders in which a file name is looked up, in the order they
// were added.
#pragma once

#include "framework/VlxArray.h"
#include "framework/VlxBaseObject.h"
#include "platform/win32/ResultCodes.h"

class VlxFileLocation : public VlxBaseObject {
 public:
  struct FILE_LOCATION_DESCRIPTION {
    char path[512];
  };

  explicit VlxFileLocation(void* owner = nullptr) : m_owner(owner) {}

  // Appends a folder. E_INVALIDARG for a path over 511 characters (it is
  // not cut into another folder).
  HRESULT AddDirectory(const char* folder);
  // Appends the folder of a file path: everything up to and including its
  // last '/' or '\'; the empty folder when there is none.
  HRESULT AddFileDirectory(const char* filePath);
  // *out (512 bytes) receives the first existing folder/name; E_FAIL and
  // an empty text when none exists.
  HRESULT FindFile(const char* name, char* out);

  void* GetOwner() const { return m_owner; }
  std::uint32_t GetCount() const { return m_folders.GetCount(); }
  const char* GetDirectory(std::uint32_t index) const { return m_folders[index].path; }

 private:
  void* m_owner;
  VlxArray<FILE_LOCATION_DESCRIPTION, true> m_folders;
};
