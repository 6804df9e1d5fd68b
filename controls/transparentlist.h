#pragma once
// A report list that paints itself over the page background (the window picture with the panel
// blended over it), draws its own row colours, per-row check images (icons 3020 unchecked, 3019
// checked) and text, and tells its parent of selection changes, check-box clicks and keys.
// The rows come from a model the owning page supplies; the list asks only for the rows it draws.
// Column widths cannot be changed by the user.
#include <QPixmap>
#include <QTableView>
#include <functional>

#include "controls/color.h"

class CTransparentListCtrl;

// What the parent decides about a selection change.
class ITransparentListParent {
public:
    virtual ~ITransparentListParent() = default;
    // The selection is about to move from oldRow to newRow (-1: none); 1 refuses the change.
    virtual int OnTListItemChanging(CTransparentListCtrl* list, int oldRow, int newRow) = 0;
};

class CTransparentListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CTransparentListCtrl(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // Settings the owner makes after construction.
    void SetCheckBoxes(bool on);
    bool HasCheckBoxes() const { return m_checkBoxes; }
    void SetTransparent(bool on);
    // With notify parent on, ItemChanged is emitted and the parent decides selection changes.
    void SetNotifyParent(bool on, ITransparentListParent* parent = nullptr);
    void SetRowHeight(int height);
    int RowHeight() const { return m_rowHeight; }
    // kNoFillColor: rows and the list are not filled.
    void SetBackgroundColor(COLORREF color);
    COLORREF SelectionColor() const { return m_selectionColor; }
    COLORREF BackgroundColor() const { return m_backgroundColor; }

    // Sets the row count of an owner-data model (COwnerDataModel); flags are kept for callers.
    void SetItemCount(int count, unsigned flags = 0);
    // Repaints a row at once, its rectangle extended downwards by extra pixels; row -1: all.
    void RedrawItem(int row, int extra = 0);
    // The visible row under a point of the viewport and its column; -1 when none.
    int HitTestCell(QPoint point, int* column) const;
    // The check state the model gives a row: 0, 1, or -1 for none.
    int RowState(int row) const;
    int SelectedRow() const;

    // How many times the background has been composed (it is kept until the size changes).
    int BackgroundBuilds() const { return m_backgroundBuilds; }

signals:
    // A row became selected (true) or lost the selection (false); only with notify parent.
    void TListItemChanged(int row, bool selected);
    // The left button went down in a row's check box; the parent changes the row's state.
    void TListClick(int row);
    // A key was pressed in the list (before the list moves).
    void ListKeyDown(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CGuardedSelectionModel;
    bool AllowChange(int oldRow, int newRow);
    // Runs a base handler of one user action; the parent is asked once per change within it.
    void InAction(const std::function<void()>& action);
    bool InCheckArea(QPoint point, int* row) const;
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    bool m_checkBoxes = false;
    bool m_transparent = false;
    bool m_notifyParent = false;
    ITransparentListParent* m_parentHandler = nullptr;
    int m_rowHeight = 20;
    COLORREF m_selectionColor = 0xFF6A31;
    COLORREF m_backgroundColor = 0xCA644F;
    QPixmap m_background;
    QSize m_lastClient;
    bool m_rebuild = true;
    int m_backgroundBuilds = 0;
    bool m_checkPress = false;
    bool m_inAction = false;
};
