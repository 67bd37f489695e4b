// What the application object asks of the project model. The model
// (ConvertInfo) implements it; the application holds it through it.
#pragma once

#include "platform/win32/BaseTypes.h"

class AppGUI;

// The model's output parameters that the settings file keeps between runs.
struct ConvertInfoSettings {
  int HorizontalPhoto = 1;
  int Resolution = 720;       // dots per inch across the lenses
  int ResolutionAlong = 720;  // along the lenses (separate resolutions only)
  double LenseSize = 70.0;    // lenses per inch, 5 to 150
  int LenseOrientation = 2;   // 2 stereo, 1 vario
  int DepthSetupType = 0;     // 0 manual, 1 automatic depths
  int LenseSetupType = 1;     // 0 own lens values, 1 lens from the database
  char LenseType[260] = {};
  float ViewDistance = 30.0f;
  float ViewAngle = 0.0f;
};

class AppModel {
 public:
  virtual ~AppModel() = default;
  // The parameters, read and written in place.
  virtual ConvertInfoSettings* GetSettings() = 0;
  virtual void OnSizeParametersChanged() = 0;
  virtual void UpdateStereoscopeLayout(int reset) = 0;
  virtual void SyncLayoutOrientation() = 0;
  virtual void SetGUI(AppGUI* gui) = 0;
  virtual int HasHeightMapLayer() = 0;
};
