#pragma once

#include "ui/CustomGrid.h"

#include <QTest>

namespace entrance {

// Clicks a row of a list as the operator does.
inline void ClickRow(TCustomGrid* grid, int row) {
    const TRect cell = grid->CellRect(grid->FixedCols(), row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 4, cell.Top + 4));
}

} // namespace entrance
