#include "devices/shownfield.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace Devices {
namespace {

constexpr char kShownField[] = "corvelShownField";

class CShownFieldAccessible : public QAccessibleWidget {
public:
    explicit CShownFieldAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        // Read after the label's name: the shown text is the value, and the description that
        // screen readers say with the name.
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return static_cast<const QLineEdit*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        return state;
    }
};

QAccessibleInterface* ShownFieldFactory(const QString& key, QObject* object) {
    auto* field = qobject_cast<QLineEdit*>(object);
    if (key != QLatin1String("QLineEdit") || !field || !field->property(kShownField).toBool()) return nullptr;
    return new CShownFieldAccessible(field);
}

}  // namespace

QLineEdit* MakeShownField(QWidget* parent) {
    static const bool installed = [] {
        QAccessible::installFactory(ShownFieldFactory);
        return true;
    }();
    (void)installed;
    auto* field = new QLineEdit(parent);
    field->setProperty(kShownField, true);
    field->setReadOnly(true);
    return field;
}

}  // namespace Devices
