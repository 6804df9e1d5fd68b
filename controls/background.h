#pragma once
// The composed page background: the part of the window picture (bitmap 182) under a widget,
// with the panel picture (bitmap 180) stretched over a given rectangle and blended at constant
// alpha 128. Shared by the settings and start pages, the transparent list and the grid.
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// A picture of the given size: bitmap 182 from origin (a place in the sheet's client area) on,
// and bitmap 180 stretched over blendRect (in the picture's own coordinates). Where bitmap 182
// ends, the standard dialog colour RGB(79,100,202) shows.
QPixmap ComposePageBackground(QSize size, QPoint origin, QRect blendRect);

// Where a control lies over the window picture: its left edge in its parent's coordinates and
// its top edge in its window's (the sheet's) client area.
QPoint BackgroundOrigin(const QWidget* widget);
