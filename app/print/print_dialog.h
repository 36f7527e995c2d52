// The print dialog: the program's own window, drawn in the look of the
// message window, in which the user picks a destination and the range of
// pages. PrintDlgA fills the record the way the printing loop expects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/print/print_service.h"
#include "gfx/text_surface.h"
#include "platform/api.h"
#include "winfw/window.h"

// The dialog record, filled before the dialog and read after it.
inline constexpr std::uint32_t PD_NOSELECTION = 0x0004;
inline constexpr std::uint32_t PD_RETURNDC = 0x0100;
struct TPrintDlg {
  std::uint32_t StructSize = 66;
  plat::HWND Owner = nullptr;
  plat::HDC DC = nullptr;  // returned (with PD_RETURNDC); the caller deletes it
  std::uint32_t Flags = 0;
  std::uint16_t FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0, Copies = 1;
};

// Runs the dialog modally. Returns 1 when the user chose to print (the
// record then holds the range and, with PD_RETURNDC, the printer context),
// 0 when the user cancelled or no context could be made.
int PrintDlgA(TPrintDlg* record);

// The dialog window. Fields: 0 the destination, 1 the first page, 2 the
// last page. Keys: Tab moves to the next field, Up/Down (and Left/Right on
// the destination) change the field, digits and Backspace edit a page
// number, Enter prints, Escape cancels. A click on a field focuses it (on
// the destination it also steps to the next one, or back on its left
// arrow); the buttons "Print" and "Cancel" do what they say.
class TPrintDialog : public TWin {
 public:
  enum TField { DestinationField = 0, FromField = 1, ToField = 2 };

  std::vector<TPrintDestination> Destinations;
  std::string Note;              // the service's line about them, or empty
  std::int32_t Chosen = 0;       // index into Destinations
  std::string FromText, ToText;  // the page fields as typed
  std::int32_t Focus = DestinationField;
  bool Fresh = false;       // the next digit replaces the focused field
  std::int32_t Hover = -1;  // button under the mouse: 0 Print, 1 Cancel
  bool Accepted = false;
  std::uint16_t MinPage = 0, MaxPage = 0;
  std::unique_ptr<TSurface> Surface;  // our own copy of the message picture
  plat::HFONT Font = nullptr;         // slot for SetSimpleFont

  TPrintDialog(std::vector<TPrintDestination> destinations, const TPrintDlg& record,
               std::string note = {});
  ~TPrintDialog() override;

  // The range as accepted: empty first page = lowest, empty last page =
  // highest, each limited to the lowest..highest pages.
  std::uint16_t FromValue() const;
  std::uint16_t ToValue() const;

  void Render();
  void Paint() override;
  void BeforeDestroy() override;
  void MouseMove(int x, int y) override;
  void MouseButton(bool pressed, std::int32_t button, int x, int y) override;
  void KeyEvent(bool pressed, plat::WPARAM key) override;
  bool Dispatch(TMessage& m) override;  // adds WM_ACTIVATE: losing it cancels

  // Layout, window coordinates.
  static plat::Rect FieldBox(int field);
  static plat::Rect ButtonBox(int button);

 private:
  void Accept();
  void Cancel();
  void StepDestination(int delta);
  void StepPage(int delta);
  void TypeDigit(char digit);
  void Erase();
  void FocusField(int field);
  std::string& FocusedText();
};

// The print dialog on screen, if any (for tests and drivers).
TPrintDialog* OpenPrintDialog();

// Title of the dialog and its buttons.
inline constexpr const char* PrintDialogCaption = "Print";
inline constexpr const char* PrintButtonLabel = "Print";
inline constexpr const char* CancelButtonLabel = "Cancel";
