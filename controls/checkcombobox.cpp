/*
 * Lets the user tick several entries of an open drop-down and turns the ticks into the text and
 * ids of a cell's edit. The item model is the only store of the ticks, ids and exclusive marks.
 * The event filter takes clicks and the space bar before the list acts on them and passes them
 * through Toggle to SetCheck, where the exclusive rule is applied. The painted text and the final
 * report are both worked out from the ticks when needed.
 */
#include "controls/checkcombobox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kIdRole = Qt::UserRole;
constexpr int kExclusiveRole = Qt::UserRole + 1;
}  // namespace

CCheckComboBox::CCheckComboBox(int row, int column, QWidget* parent) : CCellComboBox(row, column, parent) {
    setObjectName("checkComboBox");
    // AddItem casts the model back to this type, so it must not be replaced by another kind.
    setModel(new QStandardItemModel(this));
    // The plain item delegate draws the check boxes (the combo's own draws menu entries).
    view()->setItemDelegate(new QStyledItemDelegate(view()));
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

int CCheckComboBox::AddItem(const QString& text, uint32_t id, bool exclusive) {
    auto* item = new QStandardItem(text);
    // Checked only through SetCheck, so that a click toggles once and the rule always applies.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    item->setData(QVariant::fromValue<uint>(id), kIdRole);
    item->setData(exclusive, kExclusiveRole);
    // A single nonzero id makes the whole list count as carrying ids; an item left at 0 then
    // reports 0 when checked.
    if (id != 0) m_hasIds = true;
    static_cast<QStandardItemModel*>(model())->appendRow(item);
    return count() - 1;
}

bool CCheckComboBox::GetCheck(int index) const {
    return index >= 0 && index < count() && itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool CCheckComboBox::IsExclusive(int index) const {
    return itemData(index, kExclusiveRole).toBool();
}

void CCheckComboBox::Uncheck(int index) {
    // Leaves early for an unchecked item, so checkChanged is told only for a real change.
    if (!GetCheck(index)) return;
    setItemData(index, Qt::Unchecked, Qt::CheckStateRole);
    emit checkChanged(index);
}

// Emits nothing for the item at index itself, only for those the rule unchecks; Toggle adds the
// notice for a user's own click.
int CCheckComboBox::SetCheck(int index, bool check) {
    if (index < 0 || index >= count()) return -1;
    setItemData(index, check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    if (check) {
        const bool exclusive = IsExclusive(index);
        for (int i = 0; i < count(); ++i) {
            // An exclusive item leaves nothing else checked; any other item unchecks the
            // exclusive ones.
            if (i != index && (exclusive || IsExclusive(i))) Uncheck(i);
        }
    }
    // The closed control's text is built from the ticks, so it has to be repainted.
    update();
    return 0;
}

// The exclusive rule runs at each step, so the order of the items decides the result. With A, B
// and an exclusive X last, checking all leaves only X; with X first, A unchecks it and A and B
// remain.
int CCheckComboBox::SelectAll(bool check) {
    for (int i = 0; i < count(); ++i) SetCheck(i, check);
    return count();
}

QString CCheckComboBox::GetText() const {
    QStringList checked;
    for (int i = 0; i < count(); ++i) {
        if (GetCheck(i)) checked << itemText(i);
    }
    return checked.join(',');
}

std::vector<uint32_t> CCheckComboBox::GetCheckedIds() const {
    std::vector<uint32_t> ids;
    // Without ids the result is empty even when items are checked, rather than a row of zeros.
    if (!m_hasIds) return ids;
    for (int i = 0; i < count(); ++i) {
        if (GetCheck(i)) ids.push_back(itemData(i, kIdRole).toUInt());
    }
    return ids;
}

// Called by EndEdit of the base class just before it emits editEnded.
void CCheckComboBox::FillEditEnd(CCellEditEnd& edit) const {
    edit.text = GetText();
    edit.ids = GetCheckedIds();
}

// Makes room for the check box beside the text; WidenList adds this to the widest entry.
int CCheckComboBox::ExtraListWidth() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
}

void CCheckComboBox::Toggle(int index) {
    if (index < 0 || index >= count()) return;
    // The rule's notices for other items go out within SetCheck, before the notice for this one.
    SetCheck(index, !GetCheck(index));
    emit checkChanged(index);
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    const QModelIndex index = view()->indexAt(mouse->position().toPoint());
                    if (index.isValid()) {
                        view()->setCurrentIndex(index);
                        Toggle(index.row());
                    }
                }
                // Swallowed even for other buttons or beside the items, so the list neither picks
                // an entry nor closes.
                return true;
            }
            case QEvent::MouseButtonRelease:
                return true;  // the list stays open
            default:
                break;
        }
    } else if (watched == view() && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // With no current item the row is -1, which Toggle ignores.
        Toggle(view()->currentIndex().row());
        return true;
    }
    return CCellComboBox::eventFilter(watched, event);
}

void CCheckComboBox::paintEvent(QPaintEvent*) {
    // The closed control shows the joined text, not a current entry.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = GetText();
    // Drops the current entry's icon, which would not belong to the joined text.
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
