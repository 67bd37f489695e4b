// What the application object asks of the lens database ("LensesBase.ini").
// The database implements it; the application holds it through it.
#pragma once

class AppLensesDatabase {
 public:
  virtual ~AppLensesDatabase() = default;
  // Reads every lens of the database file.
  virtual int Load() = 0;
};
