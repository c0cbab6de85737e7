/*
 * Draws and drives a scrolling grid of cells on a Qt scroll area. Fixed rows and columns stay at
 * the top and left, and the rest is shown from FTopLeft on. Widths and heights are kept per index,
 * a negative size hides that line, and grid lines add to each extent as the options choose, so
 * positions are always summed cell by cell. Setters end in UpdateScrollBars, UpdateEditor and
 * Invalidate, which keep the scroll bars, the in-place editor's place and the painting in step.
 * Moves of the current cell go through MoveCurrent, and On* callbacks report clicks, keys, focus
 * and scrolling.
 */
#include "ui/CustomGrid.h"

#include "base/SysUtils.h"
#include "ui/InplaceEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TCustomGrid::TCustomGrid(QWidget* parent)
    : QAbstractScrollArea(parent), FMeasureImage(1, 1, QImage::Format_RGB32),
      FMeasureCanvas(&FMeasureImage) {
    // Outside painting, FCanvas points to a canvas on a 1x1 image, so code that measures with it
    // always has a canvas. paintEvent swaps in the real one for the duration of a paint.
    FCanvas = &FMeasureCanvas;
    FColWidths = QList<int>(FColCount, FDefaultColWidth);
    FRowHeights = QList<int>(FRowCount, FDefaultRowHeight);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Focus changes anywhere in the application are watched, so the grid knows when it or its
    // editor gains or loses focus.
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { FocusChanged(now); });
    UpdateScrollBars();
}

TCustomGrid::~TCustomGrid() {
    // The focus leaves while QWidget takes the window down, after this grid is gone.
    disconnect(FFocusConnection);
}

// ---- sizes ----

void TCustomGrid::SetColCount(int value) {
    value = std::max(value, 1);
    if (value == FColCount)
        return;
    // Fixed columns shrink so that at least one column can scroll. For example, with 2 fixed
    // columns, a count of 2 leaves 1 fixed.
    if (value <= FFixedCols)
        FFixedCols = value - 1;
    ChangeSize(value, FRowCount);
}

void TCustomGrid::SetRowCount(int value) {
    value = std::max(value, 1);
    if (value == FRowCount)
        return;
    if (value <= FFixedRows)
        FFixedRows = value - 1;
    ChangeSize(FColCount, value);
}

void TCustomGrid::SetFixedCols(int value) {
    // Throws rather than clamping. ChangeSize then runs with the same counts to pull the current
    // cell and the top left out of the new fixed area.
    if (value < 0 || value >= FColCount)
        throw Exception("Fixed column count must be less than column count");
    FFixedCols = value;
    ChangeSize(FColCount, FRowCount);
}

void TCustomGrid::SetFixedRows(int value) {
    if (value < 0 || value >= FRowCount)
        throw Exception("Fixed row count must be less than row count");
    FFixedRows = value;
    ChangeSize(FColCount, FRowCount);
}

void TCustomGrid::ChangeSize(int colCount, int rowCount) {
    const int oldCols = FColCount, oldRows = FRowCount;
    FColCount = colCount;
    FRowCount = rowCount;
    // resize keeps existing sizes and gives new lines the defaults.
    FColWidths.resize(colCount, FDefaultColWidth);
    FRowHeights.resize(rowCount, FDefaultRowHeight);
    // The current cell is clamped into the non-fixed area and the top left is kept past the fixed
    // lines. UpdateScrollBars later pulls the top left back if it is now too far. SizeChanged sees
    // the old counts with the new ones already set.
    FCurrent.X = std::clamp(FCurrent.X, FFixedCols, colCount - 1);
    FCurrent.Y = std::clamp(FCurrent.Y, FFixedRows, rowCount - 1);
    FTopLeft.X = std::max(FTopLeft.X, FFixedCols);
    FTopLeft.Y = std::max(FTopLeft.Y, FFixedRows);
    SizeChanged(oldCols, oldRows);
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int value) {
    FDefaultColWidth = value;
    // Resets every column, dropping widths set one by one.
    FColWidths.fill(value);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
    FDefaultRowHeight = value;
    FRowHeights.fill(value);
    UpdateScrollBars();
    Invalidate();
}

int TCustomGrid::ColWidths(int col) const {
    // An index outside the list gives the default width.
    return FColWidths.value(col, FDefaultColWidth);
}

void TCustomGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= FColCount)
        throw Exception("Grid index out of range");
    // A negative width hides the column: it gets zero extent, so it is skipped in painting and
    // never hit by the mouse.
    FColWidths[col] = width;
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

int TCustomGrid::RowHeights(int row) const {
    return FRowHeights.value(row, FDefaultRowHeight);
}

void TCustomGrid::SetRowHeights(int row, int height) {
    if (row < 0 || row >= FRowCount)
        throw Exception("Grid index out of range");
    FRowHeights[row] = height;
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

void TCustomGrid::SetGridLineWidth(int value) {
    FGridLineWidth = std::max(0, value);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions value) {
    FOptions = value;
    // Turning goEditing off closes an open editor. The line options change extents, so the scroll
    // bars are recomputed.
    if (!(FOptions & goEditing))
        HideEditor();
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetColor(TColor value) {
    FColor = value;
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor value) {
    FFixedColor = value;
    Invalidate();
}

void TCustomGrid::SetFont(const TFont& value) {
    FFont = value;
    Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
    FDefaultDrawing = value;
    Invalidate();
}

// ---- geometry ----

int TCustomGrid::LineAfterCol(int col) const {
    // A hidden column gets no line. Fixed columns follow goFixedVertLine and the others
    // goVertLine.
    if (ColWidths(col) < 0)
        return 0;
    return FOptions & (col < FFixedCols ? goFixedVertLine : goVertLine) ? FGridLineWidth : 0;
}

int TCustomGrid::LineAfterRow(int row) const {
    if (RowHeights(row) < 0)
        return 0;
    return FOptions & (row < FFixedRows ? goFixedHorzLine : goHorzLine) ? FGridLineWidth : 0;
}

int TCustomGrid::ColExtent(int col) const {
    // The extent is the width plus the line: width 64 with line width 1 and goVertLine set gives
    // 65, and a hidden column gives 0.
    return ColWidths(col) < 0 ? 0 : ColWidths(col) + LineAfterCol(col);
}

int TCustomGrid::RowExtent(int row) const {
    return RowHeights(row) < 0 ? 0 : RowHeights(row) + LineAfterRow(row);
}

int TCustomGrid::FixedWidth() const {
    int width = 0;
    for (int c = 0; c < FFixedCols; ++c)
        width += ColExtent(c);
    return width;
}

int TCustomGrid::FixedHeight() const {
    int height = 0;
    for (int r = 0; r < FFixedRows; ++r)
        height += RowExtent(r);
    return height;
}

// Left edge of a column in the window, or -1 when it is scrolled out to the left.
int TCustomGrid::ColLeft(int col) const {
    if (col >= FFixedCols && col < FTopLeft.X)
        return -1;
    // Fixed columns are summed from 0; scrolled ones start after the fixed width and are summed
    // from FTopLeft.X. For example, with one fixed column, all extents 65 and FTopLeft.X 3, column
    // 5 starts at 65 + 65 + 65 = 195. The result may lie past the viewport, and CellRect checks
    // that.
    int x = col < FFixedCols ? 0 : FixedWidth();
    for (int c = col < FFixedCols ? 0 : FTopLeft.X; c < col; ++c)
        x += ColExtent(c);
    return x;
}

int TCustomGrid::RowTop(int row) const {
    // Returns -1 when the row is scrolled out above.
    if (row >= FFixedRows && row < FTopLeft.Y)
        return -1;
    int y = row < FFixedRows ? 0 : FixedHeight();
    for (int r = row < FFixedRows ? 0 : FTopLeft.Y; r < row; ++r)
        y += RowExtent(r);
    return y;
}

int TCustomGrid::MaxTopRow() const {
    // Counts back from the last row while whole rows fit below the fixed rows. With a 200-pixel
    // viewport, fixed height 20 and ten rows of extent 25 (one fixed), 180 pixels hold seven rows,
    // so the top is 3. If not even the last row fits, top stays FRowCount and min gives FRowCount
    // - 1.
    const int space = viewport()->height() - FixedHeight();
    int used = 0, top = FRowCount;
    while (top > FFixedRows && used + RowExtent(top - 1) <= space)
        used += RowExtent(--top);
    return std::min(top, FRowCount - 1);
}

int TCustomGrid::MaxLeftCol() const {
    const int space = viewport()->width() - FixedWidth();
    int used = 0, left = FColCount;
    while (left > FFixedCols && used + ColExtent(left - 1) <= space)
        used += ColExtent(--left);
    return std::min(left, FColCount - 1);
}

int TCustomGrid::VisibleRowCount() const {
    // Counts only rows that fit wholly, from the top row down. This is the scroll bar's page step
    // and the distance PageUp and PageDown move.
    int y = FixedHeight(), count = 0;
    for (int r = FTopLeft.Y; r < FRowCount && y + RowExtent(r) <= viewport()->height(); ++r) {
        y += RowExtent(r);
        ++count;
    }
    return count;
}

int TCustomGrid::VisibleColCount() const {
    int x = FixedWidth(), count = 0;
    for (int c = FTopLeft.X; c < FColCount && x + ColExtent(c) <= viewport()->width(); ++c) {
        x += ColExtent(c);
        ++count;
    }
    return count;
}

TRect TCustomGrid::CellRect(int col, int row) const {
    // The rect is empty for a cell out of range, scrolled out, or starting past the viewport's
    // edge. A cell cut off at the edge still gets its full size, and a hidden line gives zero
    // width or height.
    if (col < 0 || col >= FColCount || row < 0 || row >= FRowCount)
        return TRect();
    const int x = ColLeft(col), y = RowTop(row);
    if (x < 0 || y < 0 || x >= viewport()->width() || y >= viewport()->height())
        return TRect();
    return Bounds(x, y, std::max(0, ColWidths(col)), std::max(0, RowHeights(row)));
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) const {
    const TGridCoord cell = MouseCoord(x, y);
    col = cell.X;
    row = cell.Y;
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
    // Walks columns and rows in screen order, fixed ones first and then those from FTopLeft,
    // adding extents until the point falls inside one. A negative coordinate, or one past the last
    // line on either axis, gives (-1, -1).
    TGridCoord cell{-1, -1};
    for (int c = FirstCol(), edge = 0; x >= 0 && c < FColCount; c = NextCol(c)) {
        edge += ColExtent(c);
        if (x < edge) {
            cell.X = c;
            break;
        }
    }
    for (int r = FirstRow(), edge = 0; y >= 0 && r < FRowCount; r = NextRow(r)) {
        edge += RowExtent(r);
        if (y < edge) {
            cell.Y = r;
            break;
        }
    }
    if (cell.X < 0 || cell.Y < 0)
        return {-1, -1};
    return cell;
}

int TCustomGrid::FirstCol() const {
    return FFixedCols > 0 ? 0 : FTopLeft.X;
}

int TCustomGrid::NextCol(int col) const {
    // After the last fixed column, the next one on screen is the left column, skipping those
    // scrolled out.
    return col + 1 == FFixedCols ? FTopLeft.X : col + 1;
}

int TCustomGrid::FirstRow() const {
    return FFixedRows > 0 ? 0 : FTopLeft.Y;
}

int TCustomGrid::NextRow(int row) const {
    return row + 1 == FFixedRows ? FTopLeft.Y : row + 1;
}

// ---- current cell and scrolling ----

TGridRect TCustomGrid::Selection() const {
    // With goRowSelect, the selection is every non-fixed column of the current row. Otherwise it
    // is just the current cell.
    if (FOptions & goRowSelect)
        return {FFixedCols, FCurrent.Y, FColCount - 1, FCurrent.Y};
    return {FCurrent.X, FCurrent.Y, FCurrent.X, FCurrent.Y};
}

void TCustomGrid::SetSelection(const TGridRect& value) {
    // Only the rectangle's top left is used, as the new current cell.
    FocusCell(value.Left, value.Top);
}

void TCustomGrid::SetCol(int value) {
    if (value != FCurrent.X)
        FocusCell(value, FCurrent.Y);
}

void TCustomGrid::SetRow(int value) {
    if (value != FCurrent.Y)
        FocusCell(FCurrent.X, value);
}

void TCustomGrid::FocusCell(int col, int row) {
    MoveCurrent(col, row);
}

bool TCustomGrid::SelectCell(int col, int row) {
    bool canSelect = true;
    // OnSelectCell may set the flag to false to refuse the cell.
    if (OnSelectCell)
        OnSelectCell(this, col, row, canSelect);
    return canSelect;
}

// A refused cell leaves everything as it was. Click fires only when the cell really changes. A
// move hides the editor unless goAlwaysShowEditor is set, in which case it is shown again at the
// new cell.
void TCustomGrid::MoveCurrent(int col, int row) {
    if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount)
        throw Exception("Grid index out of range");
    if (!SelectCell(col, row))
        return;
    const bool moved = !(FCurrent == TGridCoord{col, row});
    if (moved && !(FOptions & goAlwaysShowEditor))
        HideEditor();
    FCurrent = {col, row};
    ShowCurrent();
    Invalidate();
    if (moved)
        Click();
    if (FOptions & goAlwaysShowEditor)
        ShowEditor();
    else
        UpdateEditor();
}

// Scrolls only as far as needed. A row above the top becomes the new top; for a row below, the top
// moves down one row at a time until the current row's bottom fits. The top never passes the
// current row, so a row taller than the view stays at the top. Columns work the same way, except
// with goRowSelect, where sideways scrolling is left alone.
void TCustomGrid::ShowCurrent() {
    int top = FTopLeft.Y, left = FTopLeft.X;
    if (FCurrent.Y < top)
        top = FCurrent.Y;
    else {
        // Scroll down until the current row fits below the fixed rows.
        auto bottomOf = [&](int t) {
            int y = FixedHeight();
            for (int r = t; r <= FCurrent.Y; ++r)
                y += RowExtent(r);
            return y;
        };
        while (top < FCurrent.Y && bottomOf(top) > viewport()->height())
            ++top;
    }
    if (!(FOptions & goRowSelect)) {
        if (FCurrent.X < left)
            left = FCurrent.X;
        else {
            auto rightOf = [&](int l) {
                int x = FixedWidth();
                for (int c = l; c <= FCurrent.X; ++c)
                    x += ColExtent(c);
                return x;
            };
            while (left < FCurrent.X && rightOf(left) > viewport()->width())
                ++left;
        }
    }
    SetTopLeft(left, top);
}

void TCustomGrid::SetTopRow(int value) {
    SetTopLeft(FTopLeft.X, value);
}

void TCustomGrid::SetLeftCol(int value) {
    SetTopLeft(value, FTopLeft.Y);
}

void TCustomGrid::SetTopLeft(int left, int top) {
    // Clamps into the range from the fixed lines to the last line. An unchanged top left returns
    // early, so there is no repaint and no OnTopLeftChanged.
    left = std::clamp(left, FFixedCols, std::max(FFixedCols, FColCount - 1));
    top = std::clamp(top, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    if (FTopLeft == TGridCoord{left, top})
        return;
    FTopLeft = {left, top};
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
    TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TCustomGrid::UpdateScrollBars() {
    // Scroll bar values count non-fixed lines from the first one, so FTopLeft.Y 4 with one fixed
    // row is value 3.
    const int maxTop = std::max(FFixedRows, MaxTopRow());
    const int maxLeft = std::max(FFixedCols, MaxLeftCol());
    if (FTopLeft.Y > maxTop || FTopLeft.X > maxLeft) {
        // The grid grew or its cells shrank: scroll back so no space is left empty.
        SetTopLeft(std::min(FTopLeft.X, maxLeft), std::min(FTopLeft.Y, maxTop));
        // SetTopLeft calls back into this method with the top left inside the limits, and the bars
        // are set on that call.
        return;
    }
    // setValue makes Qt call scrollContentsBy. The flag stops that call from feeding the bar
    // values back into SetTopLeft mid-update.
    FUpdatingScrollBars = true;
    verticalScrollBar()->setRange(0, maxTop - FFixedRows);
    verticalScrollBar()->setPageStep(std::max(1, VisibleRowCount()));
    verticalScrollBar()->setValue(FTopLeft.Y - FFixedRows);
    horizontalScrollBar()->setRange(0, maxLeft - FFixedCols);
    horizontalScrollBar()->setPageStep(std::max(1, VisibleColCount()));
    horizontalScrollBar()->setValue(FTopLeft.X - FFixedCols);
    FUpdatingScrollBars = false;
}

void TCustomGrid::scrollContentsBy(int, int) {
    // Pixel deltas are ignored; the bar values are turned back into a top-left cell.
    if (!FUpdatingScrollBars)
        SetTopLeft(horizontalScrollBar()->value() + FFixedCols,
                   verticalScrollBar()->value() + FFixedRows);
}

void TCustomGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    UpdateEditor();
    // Resize runs after the scroll bars and the editor fit the new size.
    Resize();
}

void TCustomGrid::Invalidate() {
    viewport()->update();
}

void TCustomGrid::InvalidateCell(int col, int row) {
    const TRect rect = CellRect(col, row);
    if (!rect.IsEmpty())
        viewport()->update(rect.ToQRect());
}

void TCustomGrid::InvalidateRow(int row) {
    // Column 0's rect is used only for the row's top and height, and the whole width of the row is
    // repainted. An empty rect, as for a row scrolled out, repaints nothing.
    const TRect rect = CellRect(0, row);
    if (rect.Height() > 0)
        viewport()->update(QRect(0, rect.Top, viewport()->width(), rect.Height()));
}

// ---- painting ----

void TCustomGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    TCanvas canvas(&painter);
    // FCanvas points at this painter's canvas for the whole pass, so DrawCell draws on screen. It
    // goes back to the measuring canvas before the painter is destroyed.
    FCanvas = &canvas;
    const int width = viewport()->width(), height = viewport()->height();
    int bottom = 0, right = 0;
    // Rows and columns are visited in screen order and the loops stop once past the viewport;
    // hidden ones are skipped. right and bottom end as the far edges of the last painted column
    // and row, which the fills below use.
    for (int row = FirstRow(); row < FRowCount && bottom < height; row = NextRow(row)) {
        if (RowHeights(row) < 0)
            continue;
        const int y = RowTop(row);
        right = 0;
        for (int col = FirstCol(); col < FColCount && right < width; col = NextCol(col)) {
            if (ColWidths(col) < 0)
                continue;
            const int x = ColLeft(col);
            PaintCell(col, row, Bounds(x, y, ColWidths(col), RowHeights(row)));
            right = x + ColExtent(col);
        }
        bottom = y + RowExtent(row);
    }
    // What lies beyond the last column and row shows the grid's colour.
    painter.fillRect(QRect(right, 0, width - right, height), ToQColor(FColor));
    painter.fillRect(QRect(0, bottom, right, height - bottom), ToQColor(FColor));
    FCanvas = &FMeasureCanvas;
}

void TCustomGrid::PaintCell(int col, int row, const TRect& rect) {
    // Fixed cells are never drawn as selected or focused. The focused state also needs the grid to
    // hold focus.
    const bool fixed = col < FFixedCols || row < FFixedRows;
    TGridDrawState state = fixed ? TGridDrawState(gdFixed) : 0;
    if (!fixed) {
        if (Selection().Contains(col, row))
            state |= gdSelected;
        if (FActive && FCurrent == TGridCoord{col, row})
            state |= gdFocused;
    }
    TCanvas& canvas = *FCanvas;
    canvas.Font = FFont;
    canvas.Brush = TBrush{fixed ? FFixedColor : FColor, bsSolid};
    canvas.Pen = TPen();
    // Selected cells other than the current one are always highlighted; the current cell is
    // highlighted only with goDrawFocusSelected or goRowSelect.
    const bool highlight =
        (state & gdSelected) &&
        (!(state & gdFocused) || (FOptions & (goDrawFocusSelected | goRowSelect)));
    // With default drawing off, DrawCell gets an unfilled rect and must draw the cell itself.
    if (FDefaultDrawing) {
        if (highlight) {
            canvas.Brush.Color = clHighlight;
            canvas.Font.Color = clHighlightText;
        }
        canvas.FillRect(rect);
    }
    DrawCell(col, row, rect, state);

    const bool vertLine = FOptions & (fixed ? goFixedVertLine : goVertLine);
    const bool horzLine = FOptions & (fixed ? goFixedHorzLine : goHorzLine);
    if (FDefaultDrawing && fixed && (vertLine || horzLine)) {
        // The raised edge of a fixed cell.
        canvas.Pen = TPen{clBtnHighlight, 1, psSolid};
        canvas.Polyline(
            {{rect.Left, rect.Bottom - 1}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
        canvas.Pen.Color = clBtnShadow;
        canvas.Polyline({{rect.Right - 1, rect.Top},
                         {rect.Right - 1, rect.Bottom - 1},
                         {rect.Left - 1, rect.Bottom - 1}});
    }
    // The focus rectangle is left out with row select, and when both goEditing and
    // goAlwaysShowEditor are set.
    if (FDefaultDrawing && (state & gdFocused) && !(FOptions & goRowSelect) &&
        (FOptions & (goEditing | goAlwaysShowEditor)) != (goEditing | goAlwaysShowEditor))
        canvas.DrawFocusRect(rect);

    // The grid lines to the right of and below the cell.
    const TColor lineColor = fixed ? clBlack : ColorToRGB(FColor) == clSilver ? clGray : clSilver;
    // Lines are painted after DrawCell, so it cannot cover them. Fixed cells get black lines;
    // others get silver, or gray when the grid colour is silver. The right line runs down by the
    // bottom line's width to fill the corner.
    QPainter& painter = *canvas.Painter();
    const QColor qLine = ToQColor(lineColor);
    const int lw = LineAfterCol(col), lh = LineAfterRow(row);
    if (lw > 0)
        painter.fillRect(QRect(rect.Right, rect.Top, lw, rect.Height() + lh), qLine);
    if (lh > 0)
        painter.fillRect(QRect(rect.Left, rect.Bottom, rect.Width() + lw, lh), qLine);
}

// ---- mouse and keys ----

void TCustomGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseDown(MouseButtonOf(event), ShiftStateOf(event), p.x(), p.y());
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseUp(MouseButtonOf(event), ShiftStateOf(event), p.x(), p.y());
}

void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // DblClick fires first, then the press goes on as a MouseDown, so the cell is still chosen.
    DblClick();
    const QPoint p = event->position().toPoint();
    MouseDown(MouseButtonOf(event), ShiftStateOf(event), p.x(), p.y());
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Focus is taken first. Only left presses on non-fixed cells move the current cell, but
    // OnMouseDown fires for every press, including fixed cells and misses.
    setFocus(Qt::MouseFocusReason);
    const TGridCoord cell = MouseCoord(x, y);
    if (button == mbLeft && cell.X >= FFixedCols && cell.Y >= FFixedRows) {
        // When shift carries ssDouble, the current cell goes through MoveCurrent instead, where no
        // move means no Click.
        if (cell == FCurrent && !(shift & ssDouble)) {
            // The current cell chosen again, which no move tells: its editor, or a click.
            if (CanEditShow())
                ShowEditor();
            else
                Click();
        } else {
            MoveCurrent(cell.X, cell.Y);
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TCustomGrid::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TCustomGrid::Click() {
    if (OnClick)
        OnClick(this);
}

bool TCustomGrid::focusNextPrevChild(bool next) {
    // With goTabs, Tab does not leave the grid; it reaches keyPressEvent, where KeyDown moves
    // between columns.
    if (FOptions & goTabs)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// KeyDown may set the key to 0 to mark it handled, and KeyPress may null the character to swallow
// it. A printable character with goEditing opens the editor, selects its text and sends it the
// same key event, so typing replaces the cell's text.
void TCustomGrid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    KeyDown(key, ShiftStateOf(event));
    if (key == 0)
        return;
    QChar ch = KeyCharOf(event);
    if (!ch.isNull()) {
        KeyPress(ch);
        if (ch.isNull())
            return;
        if ((FOptions & goEditing) && ch.isPrint() && CanEditShow()) {
            ShowEditor();
            if (FEditor) {
                FEditor->selectAll();
                QApplication::sendEvent(FEditor, event);
            }
        }
    }
}

void TCustomGrid::KeyPress(QChar& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TCustomGrid::KeyDown(int& key, TShiftState shift) {
    // OnKeyDown runs first and may change or clear the key. Keys not used here return with the key
    // unchanged, so keyPressEvent still handles their character.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if ((FOptions & goRowSelect) && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        // A whole selected row has no column to move to: the keys scroll sideways.
        SetLeftCol(FTopLeft.X + (key == Qt::Key_Left ? -1 : 1));
        key = 0;
        return;
    }
    int col = FCurrent.X, row = FCurrent.Y;
    // A page is the number of wholly visible rows.
    const int page = std::max(1, VisibleRowCount());
    switch (key) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        (shift & ssCtrl ? row : col) = 0;
        break;
    case Qt::Key_End:
        (shift & ssCtrl ? row : col) = shift & ssCtrl ? FRowCount - 1 : FColCount - 1;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(FOptions & goTabs))
            return;
        // Shift+Tab may arrive as Backtab or as Tab with Shift, so both are checked.
        col += key == Qt::Key_Backtab || (shift & ssShift) ? -1 : 1;
        break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // F2 opens the editor. Return and Enter do nothing here and keep their key.
        if ((FOptions & goEditing) && key == Qt::Key_F2)
            SetEditorMode(true);
        return;
    default:
        return;
    }
    col = std::clamp(col, FFixedCols, FColCount - 1);
    row = std::clamp(row, FFixedRows, FRowCount - 1);
    if (col != FCurrent.X || row != FCurrent.Y)
        MoveCurrent(col, row);
    // Zero marks the key as handled, even when the clamp left the cell where it was.
    key = 0;
}

void TCustomGrid::FocusChanged(QWidget* now) {
    // The grid counts as active while focus is on it or on any child, such as its editor, so
    // moving into the editor is not an exit. Only a real change repaints and fires DoEnter or
    // DoExit.
    const bool active = now && (now == this || isAncestorOf(now));
    if (active == FActive)
        return;
    FActive = active;
    Invalidate();
    if (active)
        DoEnter();
    else
        DoExit();
}

void TCustomGrid::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TCustomGrid::DoExit() {
    if (OnExit)
        OnExit(this);
}

// ---- in-place editor ----

TInplaceEdit* TCustomGrid::CreateEditor() {
    return new TInplaceEdit(this);
}

bool TCustomGrid::CanEditShow() {
    // Editing needs goEditing without goRowSelect.
    return (FOptions & (goRowSelect | goEditing)) == goEditing;
}

bool TCustomGrid::EditorMode() const {
    return FEditor && FEditorShowing;
}

void TCustomGrid::SetEditorMode(bool value) {
    if (value)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor() {
    if (!CanEditShow())
        return;
    // The editor is made on first use and kept.
    if (!FEditor)
        FEditor = CreateEditor();
    FEditorShowing = true;
    // Contents are loaded before the editor is placed. It takes focus only if it is visible after
    // UpdateEditor, which hides it when the current cell is off screen.
    FEditor->UpdateContents();
    UpdateEditor();
    if (FEditor->isVisible())
        FEditor->setFocus();
}

void TCustomGrid::HideEditor() {
    if (!FEditorShowing)
        return;
    FEditorShowing = false;
    // Focus returns to the grid only if the editor had it, so focus held elsewhere is left alone.
    const bool hadFocus = FEditor->hasFocus();
    FEditor->hide();
    if (hadFocus)
        setFocus();
}

void TCustomGrid::UpdateEditor() {
    if (!FEditorShowing)
        return;
    // An off-screen current cell hides the editor but leaves FEditorShowing set, so editor mode
    // stays on and later calls place the editor again.
    const TRect rect = CellRect(FCurrent.X, FCurrent.Y);
    if (rect.IsEmpty())
        FEditor->hide();
    else
        FEditor->Move(rect);
}

void TCustomGrid::EditorKeyDown(QKeyEvent* event) {
    // Escape reverts and closes; Return and Enter close and keep the edited text. Any other key
    // closes the editor and is then handled by the grid, so an arrow key moves to the next cell.
    switch (event->key()) {
    case Qt::Key_Escape:
        FEditor->Revert();
        HideEditor();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        HideEditor();
        break;
    default:
        HideEditor();
        keyPressEvent(event);
        break;
    }
}
