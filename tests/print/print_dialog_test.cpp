// The print dialog: keys, mouse, what it returns, how it looks.
#include "book/interface_pictures.h"
#include "gfx/text_surface.h"
#include "tests/print/print_fixture.h"

namespace printing {
namespace {

using Dialog = PrintTest;
using plat::VK_BACK, plat::VK_DOWN, plat::VK_ESCAPE, plat::VK_LEFT, plat::VK_RETURN, plat::VK_RIGHT,
    plat::VK_TAB, plat::VK_UP;

// Both ends of the range start on the same page, so a test that edits one field also shows that
// the other kept its value. PD_RETURNDC makes an accepted dialog hand back a device context, which
// the test must then delete.
TPrintDlg Record(std::uint16_t page, std::uint16_t last) {
  TPrintDlg pd;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION;
  pd.FromPage = pd.ToPage = page;
  pd.MinPage = 0;
  pd.MaxPage = last;
  return pd;
}

// Tab to the first page, n times Up, Enter.
std::vector<int> UpsFromFirstPage(int n) {
  // Filled with Up first, then both ends are overwritten: n = 20 gives 22 keys, Tab, twenty Ups
  // and Enter. From page 3 with 11 as the highest, eight Ups reach the limit and the other twelve
  // must change nothing.
  std::vector<int> keys(static_cast<std::size_t>(n) + 2, VK_UP);
  keys.front() = VK_TAB;
  keys.back() = VK_RETURN;
  return keys;
}

TEST_F(Dialog, KeysChooseTheDestinationAndEditTheRange) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int from, to;
    const char* destination;
  } cases[] = {
      {"unchanged", {VK_RETURN}, 3, 3, "desk"},
      {"down", {VK_DOWN, VK_RETURN}, 3, 3, "hall"},
      {"up wraps", {VK_UP, VK_RETURN}, 3, 3, "hall"},
      {"down twice wraps", {VK_DOWN, VK_DOWN, VK_RETURN}, 3, 3, "desk"},
      {"right, left", {VK_RIGHT, VK_LEFT, VK_LEFT, VK_RETURN}, 3, 3, "hall"},
      {"typed range", {VK_TAB, '5', VK_TAB, '9', VK_RETURN}, 5, 9, "desk"},
      {"typing replaces after Tab", {VK_TAB, '1', '0', VK_RETURN}, 10, 3, "desk"},
      {"above the highest", {VK_TAB, '9', '9', '9', VK_RETURN}, 11, 3, "desk"},
      {"five digits at most",
       {VK_TAB, '1', '2', '3', '4', '5', '6', VK_TAB, VK_RETURN},
       11,
       3,
       "desk"},
      {"backspace empties a fresh field", {VK_TAB, VK_BACK, VK_RETURN}, 0, 3, "desk"},
      {"empty last page is the highest", {VK_TAB, VK_TAB, VK_BACK, VK_RETURN}, 3, 11, "desk"},
      {"backspace takes one digit", {VK_TAB, '1', '1', VK_BACK, VK_RETURN}, 1, 3, "desk"},
      {"up and down", {VK_TAB, VK_UP, VK_UP, VK_TAB, VK_DOWN, VK_RETURN}, 5, 2, "desk"},
      {"up stops at the highest", UpsFromFirstPage(20), 11, 3, "desk"},
      {"keypad digits", {VK_TAB, 0x67, VK_RETURN}, 7, 3, "desk"},
      {"digits on the destination do nothing",
       {'7', VK_TAB, VK_TAB, VK_TAB, '8', VK_RETURN},
       3,
       3,
       "desk"},
      {"tab back round to the destination",
       {VK_TAB, VK_TAB, VK_TAB, VK_DOWN, VK_RETURN},
       3,
       3,
       "hall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPrintDlg pd = Record(3, 11);
    Service.Log->Destination.clear();
    ASSERT_EQ(RunDialog(pd, c.keys), 1);
    EXPECT_FALSE(DialogStuck);
    EXPECT_EQ(pd.FromPage, c.from);
    EXPECT_EQ(pd.ToPage, c.to);
    EXPECT_EQ(Service.Log->Destination, c.destination);
    ASSERT_NE(pd.DC, nullptr);
    EXPECT_EQ(plat::GetDeviceCaps(pd.DC, plat::LOGPIXELSX), 300);
    plat::DeleteDC(pd.DC);
    EXPECT_EQ(OpenPrintDialog(), nullptr);
  }
  EXPECT_EQ(Service.Asked, static_cast<int>(std::size(cases)));  // asked at every opening
}

// The 4 goes into the first-page field before Escape, so an unchanged FromPage shows that edits
// reach the record only when the dialog is accepted.
TEST_F(Dialog, EscapeCancelsAndMakesNoContext) {
  TPrintDlg pd = Record(2, 5);
  EXPECT_EQ(RunDialog(pd, {VK_TAB, '4', VK_ESCAPE}), 0);
  EXPECT_EQ(pd.DC, nullptr);
  EXPECT_EQ(pd.FromPage, 2);  // the record keeps its range
  EXPECT_EQ(Service.Log->ContextsMade, 0);
}

// Accepting still returns 1 here; only the flag decides whether a context is made.
TEST_F(Dialog, WithoutReturnDCNoContextIsMade) {
  TPrintDlg pd = Record(2, 5);
  pd.Flags = PD_NOSELECTION;
  EXPECT_EQ(RunDialog(pd, {VK_RETURN}), 1);
  EXPECT_EQ(pd.DC, nullptr);
  EXPECT_EQ(Service.Log->ContextsMade, 0);
}

TEST_F(Dialog, TheMouseWorksFieldsAndButtons) {
  const auto field = [](int f) { return TPrintDialog::FieldBox(f); };
  const auto button = [](int b) { return TPrintDialog::ButtonBox(b); };
  struct Case {
    const char* what;
    std::vector<plat::Point> clicks;  // then Enter, unless the clicks ended it
    int result, from;
    const char* destination;
  } cases[] = {
      {"print button", {{button(0).left + 5, button(0).top + 5}}, 1, 3, "desk"},
      {"cancel button", {{button(1).right - 6, button(1).bottom - 6}}, 0, 3, ""},
      {"destination steps on",
       {{field(0).right - 31, field(0).top + 5}, {button(0).left + 5, button(0).top + 5}},
       1,
       3,
       "hall"},
      {"twice goes round",
       {{field(0).right - 31, 75},
        {field(0).left + 40, 75},
        {button(0).left + 5, button(0).top + 5}},
       1,
       3,
       "desk"},
      {"left arrow steps back",
       {{field(0).left + 3, 75}, {button(0).left + 5, button(0).top + 5}},
       1,
       3,
       "hall"},
      {"outside everything",
       {{30, 30}, {60, button(0).top + 10}, {button(0).left + 5, button(0).top + 5}},
       1,
       3,
       "desk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Service.Log->Destination.clear();
    TPrintDlg pd = Record(3, 11);
    const int result = RunDialog(pd, [&](TPrintDialog& d, std::size_t k) {
      if (k < c.clicks.size())
        ClickDialog(d, c.clicks[k].x, c.clicks[k].y);
      else
        hl::TypeKey(VK_ESCAPE);  // the clicks should have ended it
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Service.Log->Destination, c.destination);
    if (result) {
      EXPECT_EQ(pd.FromPage, c.from);
    }
    if (pd.DC) plat::DeleteDC(pd.DC);
  }
}

TEST_F(Dialog, AClickOnAPageFieldFocusesItForTyping) {
  TPrintDlg pd = Record(3, 11);
  const plat::Rect to = TPrintDialog::FieldBox(TPrintDialog::ToField);
  const int result = RunDialog(pd, [&](TPrintDialog& d, std::size_t k) {
    if (k == 0) ClickDialog(d, to.left + 5, to.top + 5);
    if (k == 1) {
      EXPECT_EQ(d.Focus, TPrintDialog::ToField);
      hl::TypeKey('8');
    }
    if (k == 2) hl::TypeKey(VK_RETURN);
    if (k > 2) hl::TypeKey(VK_ESCAPE);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(pd.FromPage, 3);
  EXPECT_EQ(pd.ToPage, 8);
  plat::DeleteDC(pd.DC);
}

TEST_F(Dialog, LosingActivationCancels) {
  Start(fixture::MakeBook());
  TPrintDlg pd = Record(0, 11);
  const int result = RunDialog(pd, [&](TPrintDialog&, std::size_t k) {
    if (k == 0)
      plat::SetActiveWindow(Reader->Handle);
    else
      hl::TypeKey(VK_RETURN);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Service.Log->ContextsMade, 0);
}

// Enter accepts, but a refused context turns the result into 0, the same as a cancel, so a caller
// that asked for a context does not get 1 without one.
TEST_F(Dialog, NoContextMeansNothingChosen) {
  Service.RefuseDC = true;
  TPrintDlg pd = Record(0, 11);
  EXPECT_EQ(RunDialog(pd, {VK_RETURN}), 0);
  EXPECT_EQ(pd.DC, nullptr);
}

TEST_F(Dialog, ItLooksLikeTheMessageWindow) {
  TPrintDlg pd = Record(4, 11);
  RunDialog(pd, [&](TPrintDialog& d, std::size_t) {
    hl::WindowView view;
    ASSERT_TRUE(hl::Inspect(d.Handle, &view));
    const int height = view.rect.bottom - view.rect.top;
    EXPECT_EQ(view.rect.right - view.rect.left, MessageSurface->Width());
    // A row taller, for the destination's note above the buttons.
    EXPECT_GT(height, MessageSurface->Height());
    EXPECT_LT(height, MessageSurface->Height() + 30);
    const int shift = height - MessageSurface->Height();
    EXPECT_TRUE(view.toolWindow);
    EXPECT_TRUE(view.active);
    // The picture's top part (logotype) as the message window shows it.
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < MessageSurface->Width(); ++x)
        ASSERT_EQ(hl::WindowPixel(d.Handle, x, y), MessageSurface->Pixel(x, y)) << x << "," << y;
    // And its bottom frame, moved down by the note's row.
    for (int y = 150; y < MessageSurface->Height(); ++y)
      for (int x = 0; x < MessageSurface->Width(); ++x)
        ASSERT_EQ(hl::WindowPixel(d.Handle, x, y + shift), MessageSurface->Pixel(x, y))
            << x << "," << y;
    // The focused field (the destination) has a black frame, the others not.
    const plat::Rect dest = TPrintDialog::FieldBox(TPrintDialog::DestinationField);
    const plat::Rect from = TPrintDialog::FieldBox(TPrintDialog::FromField);
    EXPECT_EQ(hl::WindowPixel(d.Handle, dest.left, dest.top + 5), 0u);
    EXPECT_NE(hl::WindowPixel(d.Handle, from.left, from.top + 5), 0u);
    hl::TypeKey(VK_ESCAPE);
  });
}

// The note of the chosen destination shows in its own row above the buttons,
// and changes with the destination.
TEST_F(Dialog, TheChosenDestinationsNoteIsShown) {
  Service.Notes[1] = "Goes to the hall";
  TPrintDlg pd = Record(0, 11);
  std::vector<std::uint32_t> rows[2];
  const auto noteRow = [](plat::HWND w, std::vector<std::uint32_t>& out) {
    const plat::Rect from = TPrintDialog::FieldBox(TPrintDialog::FromField);
    const plat::Rect button = TPrintDialog::ButtonBox(0);
    for (int y = from.bottom; y < button.top; ++y)
      for (int x = 20; x < 378; ++x) out.push_back(hl::WindowPixel(w, x, y));
  };
  RunDialog(pd, [&](TPrintDialog& d, std::size_t k) {
    if (k < 2) noteRow(d.Handle, rows[k]);
    hl::TypeKey(k == 0 ? VK_DOWN : VK_ESCAPE);
  });
  ASSERT_FALSE(rows[0].empty());
  EXPECT_TRUE(
      std::all_of(rows[0].begin(), rows[0].end(), [](std::uint32_t p) { return p == 0xFFFFFF; }));
  EXPECT_FALSE(
      std::all_of(rows[1].begin(), rows[1].end(), [](std::uint32_t p) { return p == 0xFFFFFF; }));
}

// The service's note (no print service found) is one line in the free space
// left of the buttons; without a note that space stays empty.
TEST_F(Dialog, TheServicesNoteShowsBesideTheButtons) {
  const auto inkLeftOfButtons = [](TPrintDialog& d) {
    int ink = 0;
    const plat::Rect cancel = TPrintDialog::ButtonBox(1);
    for (int y = cancel.top; y < cancel.bottom - 4; ++y)  // the bottom rows are the frame
      for (int x = 20; x < cancel.left - 4; ++x)
        if (hl::WindowPixel(d.Handle, x, y) != 0xFFFFFFu) ++ink;
    return ink;
  };
  for (const bool withNote : {false, true}) {
    SCOPED_TRACE(withNote);
    Service.NoteText = withNote ? "No print service was found." : "";
    TPrintDlg pd = Record(0, 11);
    RunDialog(pd, [&](TPrintDialog& d, std::size_t) {
      EXPECT_EQ(d.Note, Service.NoteText);
      if (withNote) {
        EXPECT_GT(inkLeftOfButtons(d), 50);
        // The whole line fits before the buttons.
        const plat::Rect cancel = TPrintDialog::ButtonBox(1);
        for (int y = cancel.top; y < cancel.bottom - 4; ++y)
          for (int x = cancel.left - 6; x < cancel.left; ++x)
            EXPECT_EQ(hl::WindowPixel(d.Handle, x, y), 0xFFFFFFu) << x << "," << y;
      } else
        EXPECT_EQ(inkLeftOfButtons(d), 0);
      hl::TypeKey(VK_ESCAPE);
    });
  }
}

}  // namespace
}  // namespace printing
