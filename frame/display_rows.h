// How a display field lays its text out in rows: a row ends after as many
// characters as it holds, whatever they are, never at blanks. When the text
// is longer than the visible rows hold, a blank that falls at a row's end is
// taken by the wrap, as the display's text composition expects: it doubles
// a blank that starts the display's second line for exactly this. The
// field's text itself is left as it is; only the drawing follows this.
#pragma once

namespace agsi {

class DisplayRows {
 public:
  DisplayRows(int columns, int visibleRows) : columns_(columns), visibleRows_(visibleRows) {}

  // Calls row(start, length) for each row of the text, in order.
  template <typename RowFunction>
  void ForEachRow(const char* text, int length, RowFunction row) const {
    if (columns_ <= 0) return;
    const bool blankTakenByWrap = length > columns_ * visibleRows_;
    int next = 0;
    while (next < length) {
      const int rowLength = length - next < columns_ ? length - next : columns_;
      row(next, rowLength);
      next += rowLength;
      if (blankTakenByWrap && next < length && text[next] == ' ') ++next;
    }
  }

 private:
  int columns_;
  int visibleRows_;
};

}  // namespace agsi
