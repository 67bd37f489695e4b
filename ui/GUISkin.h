// The program's skin: the fonts, caption element and default element of
// every control kind that each of the program's dialogs installs, and the
// recurring looks that the catalogue names (bullet buttons, square and
// header check boxes, swatches, menu rows, dialog buttons, headers).
#pragma once

#include <cstdint>

#include "ui/GUICatalogue.h"

class VlxGUIDialog;
class VlxGUIControl;

// Fonts 0 to 2, the caption element and the default elements, with texture
// slot 0 already bound by the caller.
void InstallGUISkin(VlxGUIDialog* dialog);

// Gives `control` (already in its dialog) the elements of `look`; nothing
// for CatalogueLook::Default.
void ApplyGUILook(VlxGUIControl* control, CatalogueLook look);
