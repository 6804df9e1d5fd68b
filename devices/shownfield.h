#pragma once
// A field that shows what a device or the program reports (voltage, software version, counters,
// DIP switches): its text can be selected and copied, not typed into, and the accessibility bus
// presents it as read-only text named by its label, its text as the value, not as a field to
// type in.
class QLineEdit;
class QWidget;

namespace Devices {

QLineEdit* MakeShownField(QWidget* parent);

}  // namespace Devices
