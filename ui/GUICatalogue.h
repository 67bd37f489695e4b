// The catalogue of the main window's interface as data: every control that
// GUI::Init makes, dialog by dialog, with its id, kind, text identifier,
// place, group and starting state. GUI::Init builds the dialogs from these
// tables (GUICatalogueBuild.h) and the catalogue test walks the same tables
// against the built dialogs, so the two can never drift apart.
#pragma once

#include <cstdint>
#include <span>

// Kinds of catalogue entries: the toolkit's controls plus the program's
// highlight (DoubleStaticColorWithRedirect).
enum class CatalogueKind : std::uint8_t {
  Button,
  Static,
  CheckBox,
  Radio,
  Combo,
  Edit,
  List,
  Slider,
  Progress,
  StaticTexture,
  StaticColor,
  Highlight,
  HueStrip,          // GUIColorChangeBackground0
  SaturationSquare,  // GUIColorChangeBackground1
};

// The toolkit's control kind of an entry (highlights are static colours;
// the colour editor's backgrounds have kinds of their own).
std::uint32_t CatalogueToolkitKind(CatalogueKind kind);

// Recurring looks: the skin elements a control gets beyond its kind's
// defaults.
enum class CatalogueLook : std::uint8_t {
  Default,
  Bullet,          // 10 x 10 button showing the bullet mark
  SquareCheck,     // check box with the square box and mark
  HeaderCheck,     // check box with the header box, box hidden while checked
  Swatch0,         // anaglyph colour-mode swatch buttons
  Swatch1,
  Swatch2,
  ProgressLook,    // the progress bar's two elements
  MenuRow,         // menu button: no texture, font 0, left aligned
  DialogButton,    // modal dialog button with its own highlight behind it
  PanelHeader,     // the big headers 3 to 6 of the top bar
  SectionMark,     // static texture: the section mark
  NoTexture,       // button elements without texture rectangle
  SwatchCheck,     // check box 115: the replacing-layer mark
};

// Edit-box input filters as the toolkit numbers them.
enum CatalogueFilter : int {
  kFilterNone = 0,
  kFilterDigits = 1,
  kFilterSigned = 2,
  kFilterNumber = 3,
};

// Starting states and placement flags.
enum CatalogueFlag : std::uint32_t {
  kCatHidden = 1u << 0,
  kCatDisabled = 1u << 1,
  kCatChecked = 1u << 2,
  kCatLiteral = 1u << 3,    // the text is the program's own, not an identifier
  kCatShiftD = 1u << 4,     // parameters panel: moves down by D with separate resolutions
  kCatSeparateDpi = 1u << 5,  // parameters panel: exists only with separate resolutions
  kCatNoPressShift = 1u << 6,
  kCatOffsetText230 = 1u << 7,  // bullet buttons whose caption is moved 230 right
  // Placed by a panel manager or the per-frame work, not by its table
  // position (the test does not compare its rectangle).
  kCatPlaced = 1u << 8,
  kCatScrollFree = 1u << 9,  // reserved
};

struct CatalogueRect {
  int x, y, w, h;
};

struct CatalogueEntry {
  int id = 0;
  CatalogueKind kind = CatalogueKind::Static;
  const char* text = nullptr;  // identifier (or literal with kCatLiteral); null: empty
  CatalogueRect rect = {};
  // Radio: group; edit: input filter; slider and progress: minimum.
  int param = 0;
  std::uint32_t flags = 0;
  CatalogueLook look = CatalogueLook::Default;
  int format = -1;  // text format of element 0 (and 1), -1: the skin's
  // Static colour or highlight normal colour; a static's or combo's text
  // colour when nonzero.
  std::uint32_t color = 0;
  // Highlights: the control that clicks go to (id 0: none).
  int targetId = 0;
  CatalogueKind targetKind = CatalogueKind::Button;
  // Static textures: rectangle of the GUI texture (left, top, right, bottom).
  int texture[4] = {0, 0, 0, 0};
  // Slider and progress: maximum and value.
  int maximum = 0;
  int value = 0;
};

// One dialog's table.
struct CatalogueDialog {
  const char* name;  // for messages of the test and the log
  std::span<const CatalogueEntry> entries;
};

// Highlight colours of every row (normal, hover).
constexpr std::uint32_t kHighlightNormal = 0xFF440000u;
constexpr std::uint32_t kHighlightHover = 0xFF69595Au;
constexpr std::uint32_t kTextColor = 0xFFEDFAE6u;
constexpr std::uint32_t kTextHoverColor = 0xFFFEFAEEu;

// --- main window (GUICatalogueMainWindow.cpp) ---
extern const CatalogueDialog kCatalogueTopBar;
extern const CatalogueDialog kCatalogueBottomBar;
extern const CatalogueDialog kCatalogueProjectMenu;
extern const CatalogueDialog kCatalogueInformationMenu;
extern const CatalogueDialog kCatalogueParametersPanel;
extern const CatalogueDialog kCatalogueImagesPanel;
extern const CatalogueDialog kCatalogueGenerationPanel;
extern const CatalogueDialog kCataloguePrintPanel;
extern const CatalogueDialog kCataloguePitchTestPanel;
// The seven output-type panels in the order of the generation radios 272
// to 278 (GUICatalogueOutputPanels.cpp).
extern const CatalogueDialog kCatalogueOutputPanels[7];
// The output type each of those panels stands for.
extern const int kOutputPanelType[7];
// Their heights: the y after the last size row; all are 370 wide.
extern const int kOutputPanelHeight[7];

// --- pop-up and modal dialogs (GUICatalogueDialogs.cpp) ---
extern const CatalogueDialog kCatalogueMessageBox;
extern const CatalogueDialog kCatalogueSaveChanges;
extern const CatalogueDialog kCatalogueProcessing;
extern const CatalogueDialog kCatalogueInformationMessage;
extern const CatalogueDialog kCatalogueFullScreenHint;
extern const CatalogueDialog kCatalogueUpdates;
extern const CatalogueDialog kCataloguePreferences;
extern const CatalogueDialog kCatalogueLensDatabase;
extern const CatalogueDialog kCatalogueLensEdit;
extern const CatalogueDialog kCatalogueColourEditor;

// Sizes of the modal dialogs and their buttons.
struct CatalogueSize {
  int width, height, buttonWidth, buttonHeight;
};
extern const CatalogueSize kSizePreferences;
extern const CatalogueSize kSizeColourEditor;
extern const CatalogueSize kSizeProcessing;
extern const CatalogueSize kSizeLensDatabase;  // and the lens edit dialog
extern const CatalogueSize kSizeUpdates;
extern const CatalogueSize kSizeSaveChanges;
extern const CatalogueSize kSizeMessageBox;
extern const CatalogueSize kSizeInformationMessage;

// The right-click menu's items (filled each time it opens).
struct CatalogueMenuItem {
  int id;
  const char* text;
  bool literal;
};
extern const std::span<const CatalogueMenuItem> kRightClickMenuItems;

// Backgrounds.
constexpr std::uint32_t kTopBarBackground = 0xFF5E0000u;
constexpr std::uint32_t kListBackground = 0xFF440000u;
constexpr std::uint32_t kModalBackground = 0xFF3C0000u;
constexpr std::uint32_t kRightClickBackground = 0xFF5E0000u;
