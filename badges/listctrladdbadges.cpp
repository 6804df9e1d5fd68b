/*
 * Shows badge candidates as rows and keeps four things in step: the typed candidate, its cell
 * texts, the row's Add button and the set of case-folded RFIDs. AddRow is the full way in: it pads
 * the RFID, turns down a duplicate, inserts the row, stores the candidate and creates the button.
 * Name and group edits both end in OnEndLabelEdit, which writes a changed copy back to the row.
 * SortByRfid moves candidates between rows that stay in place, so a row number names a position,
 * not a badge.
 */
#include "badges/listctrladdbadges.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <numeric>

#include "badges/badgestext.h"
#include "controls/checkcombobox.h"
#include "controls/listexiconbutton.h"
#include "controls/lsedit.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "core/storeread.h"

using Badges::Enrolment::Candidate;

// The resource file of a static library must be registered by name, from outside any namespace.
static void RegisterBadgesArt() {
    // The static makes the registration run on the first call only.
    static const bool registered = [] {
        Q_INIT_RESOURCE(badges);
        return true;
    }();
    (void)registered;
}

namespace {

constexpr int kAddButtonId = 3003;

// The Add buttons' icon, decoded once for every row of every table.
const QImage& AddIcon() {
    static const QImage icon = [] {
        // The resources must be registered before the image is read from them.
        RegisterBadgesArt();
        return QImage(ResourcePath("icon", Badges::kAddRecordsIcon)).convertToFormat(QImage::Format_ARGB32);
    }();
    return icon;
}

}  // namespace

CListCtrlAddBadges::CListCtrlAddBadges(const PageContext& context, QWidget* parent)
    : CTypedRowGrid(context.prompter, parent), m_context(context) {
    setObjectName(QStringLiteral("candidates"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &CListCtrlEx::endLabelEdit, this, &CListCtrlAddBadges::OnEndLabelEdit);
}

void CListCtrlAddBadges::InitList() {
    CListCtrlEx::InitList();
    SetEmptyText(ResText(Badges::IDS_WAITING_FOR_BADGES));
    for (int column = 0; column < 4; ++column)
        InsertColumn(column, ResText(Badges::IDS_CANDIDATE_HEADINGS[column]));
    m_nextChildId = kAddButtonId;
    // Comes last because ResizeColumns sets widths only for columns that already exist.
    ResizeColumns();
}

void CListCtrlAddBadges::ResizeColumns() {
    // A viewport 802 wide gives q = 200 and widths 200, 200, 250 and 150; the remainder of 2 stays
    // free. At 240, q is 60 and the last column would be 10, so it is raised to 20.
    const int q = viewport()->width() / 4;
    const int widths[] = {q, q, q + 50, q - 50};
    for (int column = 0; column < std::min(columnCount(), 4); ++column)
        setColumnWidth(column, std::max(widths[column], 20));
}

void CListCtrlAddBadges::CreateRowControls(int row) {
    auto* button = new CListEXIconButton(viewport());
    button->setObjectName(QStringLiteral("addButton"));
    button->SetTextColor(0xFF0000);
    button->SetSecondFaceColor(0xFF0000);
    button->SetFaceColors(0xF4ECDF, 0xFF6A31, 0xFF6A31);
    button->SetCheckedTextColor(
        ToColorRef(QApplication::palette().color(QPalette::Disabled, QPalette::Text)));
    button->Create(AddIcon(), GetCellRect(row, kAdd).ToQRect(), viewport(), kAddButtonId);
    // Named as its column, as the grid names its cell controls.
    button->setAccessibleName(ResText(Badges::IDS_CANDIDATE_HEADINGS[kAdd]));
    SetCellWidget(row, kAdd, button);
}

void CListCtrlAddBadges::DrawCell(int, int column, const CCellRect& cell, bool, QPainter& painter) {
    // The marker starts 10 pixels inside the right edge, in the two columns that OnCellClick lets
    // the user edit.
    if (column == kName || column == kGroups) painter.drawPixmap(cell.right - 10, cell.top, m_markerImage);
}

int CListCtrlAddBadges::OnCellButton(int row, int column) {
    if (column == kAdd) emit cellButtonClicked(row, kAdd);
    return 1;
}

void CListCtrlAddBadges::OnCellClick(int row, int column, int x, int y, const CCellRect& cell) {
    if (column != kName && column != kGroups) return;
    // A press that MarkerPressEdits turns down opens no editor.
    if (!MarkerPressEdits(row, x, y, cell)) return;
    if (column == kName) {
        ArmLabelEdit(true);
        EditLabel(row);
        return;
    }
    OpenGroups(row);
}

void CListCtrlAddBadges::OpenGroups(int row) {
    // The two lists are filled side by side: check box i stands for ids[i].
    QStringList names;
    std::vector<uint32_t> ids;
    for (const auto& [id, name] : Badges::Enrolment::GroupChoices(m_context.store)) {
        names << ToQ(name);
        ids.push_back(id);
    }
    CCheckComboBox* list = ShowInPlaceCheckList(row, kGroups, names, ids);
    // Without an open list there is nothing to check.
    if (!list) return;
    // The checks follow the ids the cell keeps, not its names (a name may hold a comma).
    const std::vector<uint32_t>& chosen = RowValues(row).groups;
    for (size_t i = 0; i < ids.size(); ++i)
        list->SetCheck(static_cast<int>(i), std::find(chosen.begin(), chosen.end(), ids[i]) != chosen.end());
}

bool CListCtrlAddBadges::OnBeginLabelEdit(int row) {
    m_editColumn = kName;
    const CCellRect cell = GetCellRect(row, kName);
    CLSEdit& edit = GetLabelEditor();
    // The same editor serves the rows in turn, so the validator is made once; the editor is its
    // parent and deletes it.
    if (!edit.validator()) edit.setValidator(new CCp1252Validator(&edit));
    edit.SetPinnedRect(cell.left, cell.top - 1, cell.Width(), cell.Height());
    edit.setText(GetItemText(row, kName));
    return true;
}

void CListCtrlAddBadges::OnEndLabelEdit(const CCellEditEnd& edit) {
    // Both editors report here; the address of the label editor tells a name edit from a group
    // choice.
    const bool nameEdit = edit.editor == &GetLabelEditor();
    // Reset before the early return, so an edit that ends without a text also clears it.
    if (nameEdit) m_editColumn = -1;
    // No text means nothing to store, and the row may have gone while the editor was open.
    if (!edit.text || edit.row < 0 || edit.row >= GetItemCount()) return;
    Candidate candidate = RowValues(edit.row);
    if (nameEdit) {
        FromQ(*edit.text, candidate.name);
    } else if (edit.column == kGroups) {
        // The ids are taken, not the joined text, which could not be split again if a name held a
        // comma.
        candidate.groups = edit.ids;
    }
    SetRowValues(edit.row, candidate);
    RedrawRow(-1);
}

Candidate CListCtrlAddBadges::NewRow(const QString& text) const {
    // Name and groups stay empty here; AddRow stores the full candidate over this one.
    Candidate candidate;
    FromQ(text, candidate.rfid);
    return candidate;
}

void CListCtrlAddBadges::ShowRow(int row) {
    if (!HasRow(row)) return;
    const Candidate& candidate = RowValues(row);
    QStringList names;
    // Names are read from the store each time the row is shown; the candidate itself keeps only
    // ids.
    for (const uint32_t id : candidate.groups) names << ToQ(Ravik2::Name(m_context.store, id));
    SetItemText(row, kRfid, ToQ(candidate.rfid));
    SetItemText(row, kName, ToQ(candidate.name));
    SetItemText(row, kGroups, names.isEmpty() ? ResText(Badges::IDS_SELECT_GROUPS) : names.join(','));
}

int CListCtrlAddBadges::InsertItem(int row, const QString& text) {
    row = CTypedRowGrid::InsertItem(row, text);
    // A failed insert leaves the set alone. The set holds a key once, so it relies on no two rows
    // sharing an RFID, which AddRow checks.
    if (row >= 0) m_rfids.insert(RfidKey(text));
    return row;
}

bool CListCtrlAddBadges::DeleteItem(int row) {
    // Read before the deletion, after which the row no longer holds this candidate.
    const QString key = RfidKey(ToQ(RowValues(row).rfid));
    if (!CTypedRowGrid::DeleteItem(row)) return false;
    m_rfids.erase(key);
    return true;
}

int CListCtrlAddBadges::FindItem(const QString& text) {
    return m_rfids.count(RfidKey(text)) ? CTypedRowGrid::FindItem(text) : -1;
}

bool CListCtrlAddBadges::HasRfid(const std::string& rfid) const {
    return m_rfids.count(RfidKey(ToQ(Badges::Enrolment::PadRfid(rfid)))) > 0;
}

int CListCtrlAddBadges::AddRow(const Candidate& candidate) {
    Candidate padded = candidate;
    padded.rfid = Badges::Enrolment::PadRfid(candidate.rfid);
    // Checked in padded form, so a short and a padded spelling of one RFID count as the same
    // badge.
    if (m_rfids.count(RfidKey(ToQ(padded.rfid)))) return -1;
    const int row = InsertItem(GetItemCount(), ToQ(padded.rfid));
    if (row < 0) return -1;
    // The item data is the row's own number; SortByRfid sets it again for the same reason.
    SetItemData(row, static_cast<uint32_t>(row));
    SetRowValues(row, padded);
    CreateRowControls(row);
    RedrawRow(row);
    return row;
}

void CListCtrlAddBadges::SortByRfid(bool ascending) {
    // An open editor reports for the row it was opened on before the values move.
    if (GetInPlaceEditor() || GetLabelEditor().IsEditing()) setFocus(Qt::OtherFocusReason);
    const int rows = GetItemCount();
    std::vector<QString> keys(static_cast<size_t>(rows));
    // The keys are converted once here rather than at each comparison.
    for (int row = 0; row < rows; ++row) keys[static_cast<size_t>(row)] = ToQ(RowValues(row).rfid);
    std::vector<int> order(static_cast<size_t>(rows));
    // order[new row] will be the old row: RFIDs C, A, B sorted ascending give 1, 2, 0.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int compared =
            QString::localeAwareCompare(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        // Descending compares the other way instead of reversing the result, so equal RFIDs keep
        // their order.
        return ascending ? compared < 0 : compared > 0;
    });
    std::vector<Candidate> sorted;
    sorted.reserve(order.size());
    // Moved out to a second vector first; writing straight into the rows would overwrite
    // candidates not yet moved.
    for (const int from : order) sorted.push_back(std::move(MutableRow(from)));
    // Read before the loop, because SelectAndFocusRow changes it.
    const int current = currentRow();
    for (int row = 0; row < rows; ++row) {
        MutableRow(row) = std::move(sorted[static_cast<size_t>(row)]);
        ShowRow(row);
        SetItemData(row, static_cast<uint32_t>(row));
        // With the order 1, 2, 0 and row 0 current, row 2 becomes current, where that candidate
        // now is.
        if (order[static_cast<size_t>(row)] == current) SelectAndFocusRow(row);
    }
    RedrawRow(-1);
}
