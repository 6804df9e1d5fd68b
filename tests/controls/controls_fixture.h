#pragma once
// Helpers of the controls' window tests: pixels of a grabbed widget, shown and active windows,
// and the build's test-output folder for screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "controls/qcolorref.h"
#include "support/widgets.h"

namespace ctest {

using testsupport::Screenshot;
using testsupport::TestOutputDir;

// "#rrggbb" of one pixel of the widget as it paints itself now.
inline QString PixelAt(QWidget* widget, int x, int y) {
    return widget->grab().toImage().pixelColor(x, y).name();
}
inline QString Hex(COLORREF c) {
    return ToQColor(c).name();
}

// Shows a top-level window and makes it the active one, so focus and mouse events reach it.
// A mouse button that an earlier test left held (QTest keeps the state) is released first.
inline void ShowActive(QWidget* window) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (QGuiApplication::mouseButtons() & button) QTest::mouseRelease(window, button, {}, QPoint(0, 0));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

}  // namespace ctest

#include "support/qt_print.h"  // readable QStrings in test failures
