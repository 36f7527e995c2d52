// The print dialog window and the modal run around it.
#include "app/print/print_dialog.h"

#include <algorithm>

#include "base/text.h"
#include "book/interface_pictures.h"
#include "dialogs/message_window.h"

using namespace plat;

namespace {

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t HoverFace = 0xE0E0E0;
constexpr COLORREF HintColour = 0x808080;
constexpr std::size_t MaxDigits = 5;  // page numbers are 16-bit
constexpr int ArrowZone = 16;         // the destination field's left arrow
// The dialog is the message picture with a row added above the buttons for
// the chosen destination's note.
constexpr int NoteRow = 18;
constexpr int NoteTop = 120;

// Set by the constructor once the window is created and cleared in BeforeDestroy; while it is set,
// PrintDlgA refuses to start a second dialog.
TPrintDialog* Open = nullptr;

const char* const ButtonLabels[2] = {PrintButtonLabel, CancelButtonLabel};

// A page field's number; empty gives fallback; limited to lowest..highest.
std::uint16_t PageValue(const std::string& text, std::uint16_t fallback, std::uint16_t lowest,
                        std::uint16_t highest) {
  if (text.empty()) return fallback;
  long value = 0;
  for (char c : text) value = value * 10 + (c - '0');  // at most MaxDigits digits
  // With pages 1 to 12, "40" gives 12 and "0" gives 1. The limit is applied before the cast, so
  // 70000 cannot wrap round in 16 bits.
  return static_cast<std::uint16_t>(std::clamp<long>(value, lowest, highest));
}

int DigitOf(WPARAM key) {
  if (key >= '0' && key <= '9') return static_cast<int>(key - '0');
  if (key >= 0x60 && key <= 0x69) return static_cast<int>(key - 0x60);  // keypad
  return -1;
}

}  // namespace

TPrintDialog* OpenPrintDialog() { return Open; }

// The layout gives the boxes with inclusive edges (the destination field
// 96..370 x 68..87, the buttons 80 wide as the message window's); they are
// held half-open from here on.
Rect TPrintDialog::FieldBox(int field) {
  switch (field) {
    case DestinationField: return {96, 68, 371, 88};
    case FromField: return {96, 96, 157, 116};
    default: return {186, 96, 247, 116};
  }
}

Rect TPrintDialog::ButtonBox(int button) {
  // As the message window lays out its buttons: the first at the right.
  const int right = 379 - button * 86;
  return {right - 81, 124 + NoteRow, right, 147 + NoteRow};
}

TPrintDialog::TPrintDialog(std::vector<TPrintDestination> destinations, const TPrintDlg& record,
                           std::string note)
    : Destinations(std::move(destinations)), Note(std::move(note)) {
  DecodeInterfacePictures();  // normally done at start-up; harmless again
  MinPage = record.MinPage;
  MaxPage = std::max(record.MinPage, record.MaxPage);
  FromText = IntToText(std::clamp(record.FromPage, MinPage, MaxPage));
  ToText = IntToText(std::clamp(record.ToPage, MinPage, MaxPage));
  Surface = std::make_unique<TSurface>(MessageSurface->Width(), MessageSurface->Height() + NoteRow);
  MessageBackground->CopyTo(*Surface->View, 0, 0);
  // Everything from the middle of the white field down moves down a row.
  const int split = NoteTop - 10;
  MessageBackground->CopyRect(*Surface->View, 0, split + NoteRow, MessageSurface->Width(),
                              MessageSurface->Height() - split, 0, split);
  SetTextColor(Surface->DC(), 0);
  SetSimpleFont(Surface->DC(), Font, MessageFace, 10);
  TWin::Create();
  Open = this;
  ShowAsToolWindow(PrintDialogCaption, Surface->Width(), Surface->Height());
  Render();
  Paint();
}

TPrintDialog::~TPrintDialog() {
  Destroy();
  // This has to happen in the destructor's body, while Surface and its DC still exist.
  if (Surface) SetSimpleFont(Surface->DC(), Font, "", 0);
}

void TPrintDialog::BeforeDestroy() {
  if (Open == this) Open = nullptr;
}

std::uint16_t TPrintDialog::FromValue() const {
  return PageValue(FromText, MinPage, MinPage, MaxPage);
}
std::uint16_t TPrintDialog::ToValue() const { return PageValue(ToText, MaxPage, MinPage, MaxPage); }

void TPrintDialog::Render() {
  TSurface& s = *Surface;
  tview& v = *s.View;
  const std::uint32_t background = s.Pixel(12, 12);
  s.FillRect(20, 65, 378, 123 + NoteRow, White);
  s.FillRect(10, 124 + NoteRow, 378, 143 + NoteRow, White);
  s.FillRect(10, 144 + NoteRow, 378, 146 + NoteRow, background);

  s.TextOut("Printer", 24, 70);
  s.TextOut("Pages", 24, 98);
  s.TextOut("to", 166, 98);
  for (int f = DestinationField; f <= ToField; ++f) {
    const Rect b = FieldBox(f);
    v.FillRect(b.left, b.top, b.right - 1, b.bottom - 1, f == Focus ? Black : background);
    v.FillRect(b.left + 1, b.top + 1, b.right - 2, b.bottom - 2, White);
  }
  const Rect d = FieldBox(DestinationField);
  if (!Destinations.empty()) {
    s.TextOut("<", d.left + 4, d.top + 2);
    s.TextOut(">", d.right - 11, d.top + 2);
    std::string label = Destinations[static_cast<std::size_t>(Chosen)].Label;
    if (Destinations[static_cast<std::size_t>(Chosen)].IsDefault) label += " (default)";
    // Cut a long name to the field.
    while (label.size() > 1 && s.TextWidth(label) > d.Width() - 37) label.pop_back();
    s.TextOut(label, d.left + ArrowZone + 2, d.top + 2);
  }
  for (int f = FromField; f <= ToField; ++f) {
    const Rect b = FieldBox(f);
    const std::string& text = f == FromField ? FromText : ToText;
    s.TextOut(text, b.left + 4, b.top + 2);
    if (f == Focus) {
      const int x = b.left + 4 + s.TextWidth(text) + 1;
      v.FillRect(x, b.top + 3, x, b.bottom - 4, Black);
    }
  }
  SetTextColor(s.DC(), HintColour);
  s.TextOut("(" + IntToText(MinPage) + " to " + IntToText(MaxPage) + ")", 258, 98);
  if (!Destinations.empty()) {
    // A long note loses its start, so that the folder's own name stays.
    std::string note = Destinations[static_cast<std::size_t>(Chosen)].Note;
    const int room = 378 - 24;
    if (s.TextWidth(note) > room) {
      while (note.size() > 1 && s.TextWidth("..." + note) > room) note.erase(0, 1);
      note = "..." + note;
    }
    s.TextOut(note, 24, NoteTop);
  }
  // The service's note beside the buttons, in the space left of them.
  if (!Note.empty()) s.TextOut(Note, 24, ButtonBox(1).top + 4);
  SetTextColor(s.DC(), 0);

  for (int i = 0; i < 2; ++i) {
    const Rect b = ButtonBox(i);
    s.FillRect(b.left, b.top, b.right - 1, b.bottom - 1, i == Hover ? HoverFace : background);
    const Size extent = s.TextExtent(ButtonLabels[i]);
    s.TextOut(ButtonLabels[i], b.left + (b.Width() - 1 - extent.cx) / 2,
              b.top + (b.Height() - 1 - extent.cy) / 2);
  }
}

void TPrintDialog::Paint() {
  if (Surface && DC) Surface->View->Draw(DC, 0, 0);
}

// Gives the last page's text even when the destination has the focus, so callers must first check
// that a page field has it.
std::string& TPrintDialog::FocusedText() { return Focus == FromField ? FromText : ToText; }

void TPrintDialog::FocusField(int field) {
  // Leaving a page field shows the number that will be used.
  if (Focus == FromField) FromText = IntToText(FromValue());
  if (Focus == ToField) ToText = IntToText(ToValue());
  Focus = field;
  // In a page field just entered, the first digit replaces the whole number and the first
  // Backspace empties it.
  Fresh = field != DestinationField;
}

void TPrintDialog::StepDestination(int delta) {
  const int n = static_cast<int>(Destinations.size());
  if (n == 0) return;
  // The remainder of a negative number is negative in C++, so n is added before the second
  // remainder: from index 0 of 3, a step of -1 gives -1, then 2.
  Chosen = ((Chosen + delta) % n + n) % n;
}

void TPrintDialog::StepPage(int delta) {
  std::string& text = FocusedText();
  // Starts from the number that would be used, not the raw text: with pages 1 to 12, "40" counts
  // as 12 and a step down gives 11. The sum is an int, so going below 0 is clamped and does not
  // wrap.
  const int value = Focus == FromField ? FromValue() : ToValue();
  text = IntToText(std::clamp(value + delta, int{MinPage}, int{MaxPage}));
  Fresh = false;
}

void TPrintDialog::TypeDigit(char digit) {
  std::string& text = FocusedText();
  if (Fresh) text.clear();
  Fresh = false;
  if (text.size() < MaxDigits) text += digit;
}

void TPrintDialog::Erase() {
  std::string& text = FocusedText();
  if (Fresh)
    text.clear();
  else if (!text.empty())
    text.pop_back();
  Fresh = false;
}

void TPrintDialog::Accept() {
  if (Destinations.empty()) return;  // nowhere to print to: only Cancel ends it
  // Focusing the same field again rewrites a half-typed page number as the one that will be used.
  FocusField(Focus);
  Accepted = true;
  Stop();
}

void TPrintDialog::Cancel() {
  Accepted = false;
  Stop();
}

void TPrintDialog::KeyEvent(bool pressed, WPARAM key) {
  if (!pressed || Stopped) return;
  const bool onPage = Focus != DestinationField;
  switch (key) {
    case VK_RETURN: Accept(); return;
    case VK_ESCAPE: Cancel(); return;
    case VK_TAB: FocusField((Focus + 1) % 3); break;
    case VK_UP:
      if (onPage)
        StepPage(1);
      else
        StepDestination(-1);
      break;
    case VK_DOWN:
      if (onPage)
        StepPage(-1);
      else
        StepDestination(1);
      break;
    case VK_LEFT:
      if (!onPage) StepDestination(-1);
      break;
    case VK_RIGHT:
      if (!onPage) StepDestination(1);
      break;
    case VK_BACK:
      if (onPage) Erase();
      break;
    default: {
      const int digit = DigitOf(key);
      if (digit < 0 || !onPage) return;
      TypeDigit(static_cast<char>('0' + digit));
      break;
    }
  }
  Render();
  Paint();
}

void TPrintDialog::MouseMove(int x, int y) {
  const std::int32_t before = Hover;
  Hover = -1;
  for (int i = 0; i < 2; ++i)
    if (ButtonBox(i).Contains(x, y)) Hover = i;
  if (Hover == before) return;
  Render();
  Paint();
}

void TPrintDialog::MouseButton(bool pressed, std::int32_t button, int x, int y) {
  (void)button;  // either button
  if (pressed || Stopped) return;
  if (ButtonBox(0).Contains(x, y)) return Accept();
  if (ButtonBox(1).Contains(x, y)) return Cancel();
  for (int f = DestinationField; f <= ToField; ++f) {
    const Rect b = FieldBox(f);
    if (!b.Contains(x, y)) continue;
    if (f == DestinationField) StepDestination(x < b.left + ArrowZone ? -1 : 1);
    FocusField(f);
    break;
  }
  Render();
  Paint();
}

bool TPrintDialog::Dispatch(TMessage& m) {
  if ((m.Msg & 0xFFFF) != WM_ACTIVATE) return TWin::Dispatch(m);
  // As with a message window, losing activation ends it: here, as Cancel.
  if ((m.WParam & 0xFFFF) == WA_INACTIVE && IsWindow(Handle)) Cancel();
  return true;
}

// The record is written only after the user has accepted, so a cancelled run leaves it as it was.
// A null record or a dialog already open counts as cancelled.
int PrintDlgA(TPrintDlg* record) {
  if (!record || Open) return 0;
  // Remembered before the dialog is created, to be made active again once its window is gone.
  const HWND active = GetActiveWindow();
  TPrintService& service = PrintService();
  std::vector<TPrintDestination> destinations = service.Destinations();
  bool accepted = false;
  TPrintDestination chosen;
  std::uint16_t from = 0, to = 0;
  {
    TPrintDialog dialog(std::move(destinations), *record, service.Note());
    dialog.Run();
    // The answers are copied out before Stop and Destroy, because losing activation can run
    // Cancel, which clears Accepted. The test for an empty list keeps the index below valid.
    accepted = dialog.Accepted && !dialog.Destinations.empty();
    if (accepted) {
      chosen = dialog.Destinations[static_cast<std::size_t>(dialog.Chosen)];
      from = dialog.FromValue();
      to = dialog.ToValue();
    }
    dialog.Stop();
    dialog.Destroy();
  }
  SetActiveWindow(active);
  if (!accepted) return 0;
  record->FromPage = from;
  record->ToPage = to;
  record->DC = nullptr;
  if (record->Flags & PD_RETURNDC) {
    record->DC = service.CreateDC(chosen);
    // The range is already written by now, so after this failure the record holds the new pages
    // and a null DC.
    if (!record->DC) return 0;
  }
  return 1;
}
