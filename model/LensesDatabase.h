// The user's list of lenticular lens types ("LensesBase.ini" in the data
// folder): a name, the pitch in lenses per inch, the view distance and
// angle the sheet is made for, and for some lenses the data with which the
// pitch is corrected for another view distance. Every number is kept as the
// text that was read or typed and parsed where it is used.
//
// The file has one section per lens, "Lense0", "Lense1", ... without gaps:
// the first section without a name ends the list.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/VlxArray.h"
#include "platform/win32/BaseTypes.h"

class ConvertInfo;

class LensesDatabase {
 public:
  struct DatabaseElement {
    char Name[512];
    char PitchSize[512];
    std::int32_t ExactData;  // nonzero: Size and Height are given
    char Size[512];
    char Height[512];  // stored, never computed with
    char Angle[512];
    char ViewDistance[512];
  };

  // Empty list on `path` (at most 259 characters are kept).
  explicit LensesDatabase(const char* path);

  // Appends the file's lenses to the list; a missing file adds none.
  // Always 0.
  int Load();
  // Writes the list, one section a lens, and deletes the section after the
  // last, so that a lens removed last does not come back at the next start.
  // 0, or E_FAIL when a value could not be written (the file then holds
  // what was written before the failure).
  HRESULT Save();

  std::uint32_t GetCount() const { return m_lenses.GetCount(); }
  // index below GetCount. The element keeps its address only until the
  // next Add or Remove; hold indexes, not addresses, across them.
  DatabaseElement& GetElement(std::uint32_t index) { return m_lenses[index]; }
  // Appends a copy; its index.
  std::uint32_t Add(const DatabaseElement& element);
  // Removes the lens stored at that address; any other address changes
  // nothing.
  void Remove(const DatabaseElement* element);
  // The first lens with exactly that name, or null.
  const DatabaseElement* Find(const char* name) const;

  const char* GetPath() const { return m_path.c_str(); }

 private:
  std::string m_path;  // whole, whatever its length
  VlxArray<DatabaseElement, true> m_lenses;
};

// Lenses per inch of `lens` seen from view distance `viewDistance` (cm):
// the pitch is made for the lens's own view distance, and a lens with exact
// data is corrected through its focal length for the other distance. When
// any number the correction needs is zero, negative or not a number, the
// lens's own pitch is returned uncorrected.
double LenseSizeForViewDistance(const LensesDatabase::DatabaseElement& lens, float viewDistance);

// The project takes the lens named `name` (exact, case-sensitive; the
// first of equal names): its name, view distance and angle, with the lens
// set-up "from the database". A name the database (or a null database)
// lacks is kept as the project's lens type with the set-up "typed by the
// user"; the view distance and angle stay.
void SetLenseType(ConvertInfo& model, const LensesDatabase* database, const char* name);
