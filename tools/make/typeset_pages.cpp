#include "tools/make/typesetter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "book/book_model.h"
#include "book/loader.h"
#include "styles/styles.h"
#include "tools/make/pagebreak.h"

namespace typeset_detail {

void TTypesetter::Paginate() {
  std::vector<TFlowLine> flow;
  flow.reserve(Stream.size());
  for (const TOutLine& l : Stream) flow.push_back(FlowOf(l));
  const TFlowNotes notes = FlowNotes(flow);
  // Which pages turn: the right page of a spread, a page shown alone. The
  // pages' count is not known yet; a stream makes at most a page a line.
  std::vector<bool> turns(Stream.size() + 1);
  for (size_t p = 0; p < turns.size(); ++p) turns[p] = Turns(p);
  TFlowPages pages =
      BreakPages(flow, Geometry.TopMargin, Geometry.LineLimit(), Grid, &turns, &notes);
  for (size_t i = 0; i < Stream.size(); ++i) Stream[i].Pad = pages.Pad[i];
  Pages = std::move(pages.Pages);
  SetFeet(pages);
  if (Pages.size() > TLoadLimits().MaxPages)
    Fail(Doc.Blocks.back().Pos, "the book has too many pages");
}

const TOutLine* TTypesetter::LastTextLine(size_t p) const {
  const TOutLine* last = nullptr;
  for (size_t index : Pages[p])
    if (index < BodyLines && Stream[index].Gap == 0) last = &Stream[index];
  return last;
}

bool TTypesetter::Turns(size_t p) const {
  const int page = static_cast<int>(p);
  return !Geometry.InSpread(page) || Geometry.RightHalf(page);
}

// A page that turns and still ends in a hyphen (its page rules let it end
// no earlier): that hyphen is kept from the paragraph's breaks, which are
// found again. True when there is one (the book is set again).
bool TTypesetter::ForbidTurningHyphens() {
  bool found = false;
  for (size_t p = 0; p < Pages.size(); ++p) {
    if (!Turns(p)) continue;
    const TOutLine* last = LastTextLine(p);
    if (!last || !last->Hyphenated || !last->HyphenBlock) continue;
    const auto key = std::make_tuple(last->HyphenBlock, last->HyphenRun, last->HyphenAt.Word,
                                     last->HyphenAt.Point);
    if (!NoHyphen.insert(key).second) continue;
    BreaksMemo.erase(std::make_pair(last->HyphenBlock, last->HyphenRun));
    found = true;
  }
  return found;
}

void TTypesetter::NoteAnchorPages() {
  // An anchor carried by no line on a page keeps this default, the last page.
  AnchorPage.assign(AnchorNames.size(), static_cast<int>(Pages.size()) - 1);
  for (size_t p = 0; p < Pages.size(); ++p)
    for (size_t index : Pages[p])
      for (const std::string& a : Stream[index].Anchors)
        AnchorPage[static_cast<size_t>(AnchorIndex.at(a))] = static_cast<int>(p);
}

// Positions the boxes of each line as the reader will and draws the
// pictures that depend on where they land.
void TTypesetter::Place() {
  const int column = Geometry.ColumnWidth();
  for (size_t p = 0; p < Pages.size(); ++p) {
    const int page = static_cast<int>(p);
    const int x0 = Geometry.ColumnX(page);
    int y = Geometry.TopMargin;
    std::vector<TQuoteRule> rulesAbove;  // the quote rules of the line above, and its bottom
    int bottomAbove = y;
    for (size_t index : Pages[p]) {
      TOutLine& l = Stream[index];
      y += l.Pad;
      if (l.Gap == 0) {
        if (!l.QuoteRules.empty())
          QuoteRulePaint(l, rulesAbove, rulesAbove.empty() ? 0 : y - bottomAbove);
        rulesAbove = l.QuoteRules;
        bottomAbove = y + l.Height();
      }
      const int width = l.Width();
      int x = x0 + l.LeftIndent;
      if (l.Align == laRight)
        x = x0 + column - l.RightIndent - width;
      else if (l.Align == laCentre)
        x = x0 + l.LeftIndent + (column - (width + l.LeftIndent + l.RightIndent)) / 2;
      for (TBox& b : l.Boxes) {
        Resolve(b);
        if (b.Word >= 0) {
          b.Code = Pictures.AddLazy(WordTable[static_cast<size_t>(b.Word)].Key,
                                    [&] { return PlacedWord(b.Word); });
        } else if (const TBoxExtra* e = b.Extra.Get(); e && e->Paint) {
          const int top = y + l.Ascent - b.Ascent;
          b.Code = e->Key.empty()
                       ? Pictures.Add(e->Paint(page, x, top))
                       : Pictures.AddLazy(e->Key, [&] { return e->Paint(page, x, top); });
          b.Extra = {};
        }
        x += b.Width;
      }
      y += l.Height();
    }
  }
}

// The figures of the summary: gaps of justified lines, and how full the
// pages are.
void TTypesetter::Summarise() {
  for (size_t p = 0; p < Pages.size(); ++p) {
    int used = 0;
    bool cover = false;
    for (size_t index : Pages[p]) {
      const TOutLine& l = Stream[index];
      cover = cover || l.Cover;
      used += l.Pad + l.Height();
      if (l.Hyphenated) ++Summary.HyphenatedLines;
      if (l.Ratio <= 0) continue;
      ++Summary.JustifiedLines;
      if (l.Ratio <= LooseGap + 1e-9) ++Summary.WithinLoose;
      if (l.Ratio > Summary.LargestGap) {
        Summary.LargestGap = l.Ratio;
        Summary.LargestGapPage = static_cast<int>(p);
      }
    }
    if (cover || Pages[p].empty()) continue;
    const TOutLine* lastLine = LastTextLine(p);
    if (Turns(p) && lastLine && lastLine->Hyphenated) ++Summary.TurningHyphens;
    // The text's last line, the foot's (added after the text) apart.
    size_t last = Pages[p].front();
    for (size_t index : Pages[p])
      if (index < BodyLines) last = index;
    const size_t after = last + 1;
    const bool chapterEnd = after >= BodyLines || Stream[after].Break;
    const double fill = double(used) / double(Geometry.LineLimit() - Geometry.TopMargin);
    if (chapterEnd && fill < Summary.ChapterEndFill) {
      Summary.ChapterEndFill = fill;
      Summary.EmptiestChapterEnd = static_cast<int>(p);
    } else if (!chapterEnd && fill < Summary.EmptiestFill) {
      Summary.EmptiestFill = fill;
      Summary.EmptiestPage = static_cast<int>(p);
    }
  }
}

BookSpec TTypesetter::Finish() {
  BookSpec book;
  book.Header = Header;
  for (size_t i = 0; i < AnchorNames.size(); ++i)
    book.Anchors.push_back({AnchorNames[i], AnchorPage[i]});
  book.Pages.reserve(Pages.size());
  for (const std::vector<size_t>& lines : Pages) {
    PageSpec page;
    page.Lines.reserve(lines.size());
    for (size_t index : lines) {
      const TOutLine& l = Stream[index];
      if (l.Pad > 0) {
        LineSpec pad;
        pad.Height = pad.Ascent = l.Pad;
        page.Lines.push_back(std::move(pad));
      }
      LineSpec spec;
      spec.Width = l.Width();
      spec.LeftIndent = l.LeftIndent;
      spec.RightIndent = l.RightIndent;
      spec.Align = l.Align;
      if (l.Cover) {
        // The cover is placed at the page origin, outside the flow of
        // lines: its line takes no room.
        spec.Height = spec.Ascent = spec.Descent = 0;
      } else if (l.Gap > 0) {
        spec.Width = 0;
        spec.Height = spec.Ascent = l.Gap;
        spec.Descent = 0;
      } else {
        spec.Ascent = l.Ascent;
        spec.Descent = l.Descent;
        spec.Height = l.Ascent + l.Descent;
      }
      spec.Items.reserve(l.Boxes.size());
      for (const TBox& b : l.Boxes) spec.Items.push_back({b.Code, b.Style});
      page.Lines.push_back(std::move(spec));
    }
    book.Pages.push_back(std::move(page));
  }
  book.Styles = Styles.Records();
  Summary.Pages = static_cast<int>(book.Pages.size());
  Summary.Pictures = static_cast<int>(Pictures.Count());
  book.Images = Pictures.Take();
  return book;
}

}  // namespace typeset_detail
