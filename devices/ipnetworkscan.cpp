/*
 * Shows devices that report themselves in a checkable table and hands back the ones the operator
 * checks. The dialog owns a CScanForm with the rows; CScanModel only presents them, so each change
 * to the form must be followed by the matching model notice (Reset, Appended or RowChanged).
 * OnInitDialog applies the mode and type filter, lays out the columns and, outside tamper mode,
 * starts a scan. Replies then arrive through OnDeviceReport, checks go through CheckRow, and
 * accept stores the selection before it closes the dialog.
 */
#include "devices/ipnetworkscan.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "comm/readermanager.h"
#include "controls/iconbutton.h"
#include "controls/iconbuttonspec.h"
#include "controls/pagecontext.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "core/texts.h"
#include "devices/devicestext.h"
#include "devices/iconbuttons.h"

using namespace Devices;

namespace {
constexpr COLORREF kScanBlue = MakeColorRef(0, 0, 255);
}  // namespace

// The rows of the scan form as a checkable table; a check goes through the form's checks.
class CScanModel : public QAbstractTableModel {
public:
    // Keeps a reference to the form, which must outlive the model's use. The check callback
    // decides whether a box may change, so the model never writes to a row itself.
    CScanModel(CScanForm& form, std::function<bool(int, bool)> check, QObject* parent)
        : QAbstractTableModel(parent), m_form(form), m_check(std::move(check)) {}

    // A table has no child rows, hence 0 for a valid parent. The count is read from the form each
    // time, so a row exists here as soon as the form has it.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_form.Rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_form.ReaderFilterLayout() ? 5 : 6;
    }

    // The reader-filter layout has no master MAC column: the comment is always the last one.
    static QString Text(const ScanRow& row, int column, bool readerLayout) {
        // Pointers avoid copying the strings. The reader layout has five columns, so its column 4
        // is redirected to entry 5, the comment; columns 0 to 3 are the same in both layouts.
        const std::string* texts[] = {&row.deviceId, &row.address,   &row.programText,
                                      &row.version,  &row.masterMac, &row.comment};
        return ToQ(*texts[readerLayout && column == 4 ? 5 : column]);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // The view may ask with an index from before the form was cleared, so the row is checked
        // against the current count before it is used.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ScanRow& row = m_form.Rows()[static_cast<size_t>(index.row())];
        const ScanColours colours = CScanForm::Colours(row);
        switch (role) {
            case Qt::DisplayRole:
                return Text(row, index.column(), m_form.ReaderFilterLayout());
            case Qt::CheckStateRole:
                // An empty QVariant in the other columns keeps the view from drawing a box there.
                return index.column() == 0 ? QVariant(row.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
            case Qt::ForegroundRole:
                return ToQColor(colours.text);
            case Qt::BackgroundRole:
                return ToQColor(colours.background);
            default:
                return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || index.column() != 0) return false;
        // False on a refusal leaves the box as it was. On success the callback has already sent
        // dataChanged through RowChanged, so nothing is emitted here.
        return m_check(index.row(), value.toInt() == Qt::Checked);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const int kHeaders[] = {IDS_SCAN_DEVICE_ID, IDS_SCAN_MASTER_IP,  IDS_SCAN_PROGRAM_ID,
                                       IDS_SCAN_VERSION,   IDS_SCAN_MASTER_MAC, IDS_SCAN_COMMENT};
        static const int kReaderHeaders[] = {IDS_SCAN_DEVICE_ID, IDS_SCAN_IP, IDS_SCAN_PROGRAM_ID,
                                             IDS_SCAN_VERSION, IDS_SCAN_READER_COMMENT};
        // columnCount() follows the layout, 5 or 6, which are also the lengths of the two header
        // arrays; this test therefore keeps the index below within whichever array is used.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= columnCount())
            return {};
        return ResText(m_form.ReaderFilterLayout() ? kReaderHeaders[section] : kHeaders[section]);
    }

    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Call it after the form has added exactly one row at its end: the announced index is the
    // current count less one, so with 4 rows it is row 3.
    void Appended() {
        const int row = rowCount() - 1;
        beginInsertRows({}, row, row);
        endInsertRows();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    CScanForm& m_form;
    std::function<bool(int, bool)> m_check;
};

CIPNetworkScan::CIPNetworkScan(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_context(context), m_form(context.store) {
    setObjectName(QStringLiteral("networkScanDlg"));
    // A click on a box comes back to CheckRow, the same way Select All takes, so both meet the
    // same questions and refusals. The dialog is the parent and deletes the model.
    m_model = new CScanModel(
        m_form, [this](int row, bool checked) { return CheckRow(row, checked); }, this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("devices"));
    m_list->setModel(m_model);
    m_list->setGeometry(10, kListTop, 860, 300);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_list->setAccessibleName(ResText(IDS_SCAN_CAPTION));
    // Tab leaves the list for the buttons (the arrow keys move between its rows).
    m_list->setTabKeyNavigation(false);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("counter"));
    m_counter->setGeometry(10, 6, 200, 24);
    m_tamperLine = new QLabel(ResText(IDS_TAMPER_LINE), this);
    m_tamperLine->setObjectName(QStringLiteral("tamperLine"));
    m_tamperLine->setGeometry(220, 6, 480, 24);
    MakeButtons();
    m_filterBox = new QCheckBox(ResText(IDS_FILTER_BY_TYPE), this);
    m_filterBox->setObjectName(QStringLiteral("filterByType"));
    m_filterBox->hide();
    connect(m_filterBox, &QCheckBox::toggled, this, &CIPNetworkScan::OnFilterChanged);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A second click on the same column turns the order round; another column starts
        // ascending. As the dialog opens with column 0 ascending, a first click on that header
        // sorts descending.
        m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
        m_sortColumn = column;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        // Rows are compared by the text shown, in the current layout, not as numbers. Sorting
        // happens only on a click: a device reported later is added at the end, whatever the
        // order.
        m_form.SortRows([&](const ScanRow& a, const ScanRow& b) {
            const bool reader = m_form.ReaderFilterLayout();
            const int order =
                collator.compare(CScanModel::Text(a, column, reader), CScanModel::Text(b, column, reader));
            // Both directions use a strict comparison, so equal texts give false either way, as a
            // sort predicate must. Negating the ascending result would break that.
            return m_sortAscending ? order < 0 : order > 0;
        });
        m_model->Reset();
        m_list->horizontalHeader()->setSortIndicator(
            column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    // Blue texts; the list and the counter in the product's face (a similar one stands in
    // where it is not installed).
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    for (QWidget* widget : {m_counter, m_tamperLine}) widget->setPalette(blue);
    QFont face(QStringLiteral("VivOrav1"), 11);
    m_list->setFont(face);
    m_counter->setFont(face);
    // The list follows the dialog's height (resizeEvent); its width stays.
    setMinimumSize(880, kListTop + 120);
    resize(880, 420);
}

// The caption buttons above the list, Tab walking from the list through them; the two-state
// buttons take their first captions when the dialog opens.
void CIPNetworkScan::MakeButtons() {
    struct Button {
        CIconButton* CIPNetworkScan::*member;
        int textId;
        const char* name;
        int left;
    };
    // The order of the entries is also the Tab order. Each entry names the member that receives
    // its button, so m_list must exist before this runs, as the chain starts from it.
    const Button buttons[] = {{&CIPNetworkScan::m_newAll, IDS_SHOW_ALL, "newAll", 10},
                              {&CIPNetworkScan::m_selectAll, IDS_SELECT_ALL, "selectAll", 180},
                              {&CIPNetworkScan::m_showSlaves, IDS_SHOW_SLAVES, "showSlaves", 350},
                              {&CIPNetworkScan::m_okButton, IDS_SCAN_OK, "ok", 710}};
    Controls::IconButtonLook look;
    look.paint = [](CIconButton& button) {
        button.SetTextColor(kScanBlue);
        button.SetCheckedTextColor(kScanBlue);
    };
    look.clickOnKeys = true;
    look.caption = true;
    QWidget* previous = m_list;
    for (const Button& b : buttons) {
        this->*b.member = Controls::MakeIconButton(
            this, look, {{}, QRect(b.left, 34, 160, 30), 0, b.name, ResText(b.textId)});
        setTabOrder(previous, this->*b.member);
        previous = this->*b.member;
    }
    connect(m_okButton, &CIconButton::clicked, this, &CIPNetworkScan::accept);
    connect(m_newAll, &CIconButton::clicked, this, &CIPNetworkScan::OnNewAll);
    connect(m_selectAll, &CIconButton::clicked, this, &CIPNetworkScan::OnSelectAll);
}

void CIPNetworkScan::SetButtonText(CIconButton* button, int textId) {
    SetIconButtonText(button, ResText(textId));
}

// Enter anywhere else acts as the OK button.
void CIPNetworkScan::keyPressEvent(QKeyEvent* event) {
    // Returns before QDialog sees the key, so its own default button handling does not run as
    // well. Other keys, such as Escape, keep their usual dialog meaning.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return accept();
    QDialog::keyPressEvent(event);
}

// The list keeps its left edge, top and width; its height is the largest one of whole rows
// that stays 20 pixels above the dialog's bottom.
void CIPNetworkScan::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // With a dialog height of 420 this gives 420 - 72 - 20 = 328. If the frame and header take 26
    // and a row 30, (328 - 26 - 1) / 30 = 10 rows fit and the list becomes 326 high. At least one
    // row is kept however low the dialog is.
    const int available = height() - kListTop - 20;
    const int rowHeight = std::max(1, m_list->verticalHeader()->defaultSectionSize());
    const int chrome = 2 * m_list->frameWidth() + m_list->horizontalHeader()->sizeHint().height();
    const int rows = std::max(1, (available - chrome - 1) / rowHeight);
    m_list->resize(m_list->width(), chrome + rows * rowHeight);
}

CIPNetworkScan::~CIPNetworkScan() = default;

// Tamper mode and the type filter are read here, so they must be set before the dialog opens.
void CIPNetworkScan::OnInitDialog() {
    setWindowTitle(ResText(m_tamper ? IDS_TAMPER_CAPTION : IDS_SCAN_CAPTION));
    m_tamperLine->setVisible(m_tamper);
    m_list->horizontalHeader()->setSortIndicatorShown(true);
    m_list->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // The box's toggled signal is connected to OnFilterChanged, which would build the columns and
    // start a scan of its own while the dialog is still being set up.
    const QSignalBlocker quiet(m_filterBox);
    m_filterBox->setChecked(!m_typeFilter.empty());
    m_form.SetTypeFilter(m_typeFilter, m_filterBox->isChecked());
    BuildColumns();
    // Tamper mode lists every device that reports itself.
    m_newAll->SetCheck(m_tamper);
    m_form.SetShowAll(m_tamper);
    // The caption names what the next click will show, not what is listed now.
    SetButtonText(m_newAll, m_tamper ? IDS_SHOW_NEW : IDS_SHOW_ALL);
    if (!m_tamper) StartScan();
    m_list->setFocus(Qt::OtherFocusReason);
}

void CIPNetworkScan::BuildColumns() {
    const bool reader = m_form.ReaderFilterLayout();
    // The reset comes first so that the header has the sections of the current layout before
    // widths are set on them.
    m_model->Reset();
    const int w = m_list->viewport()->width() / (reader ? 5 : 6);
    // The version takes little room, a device id and a MAC more; the last column takes what is
    // left of the width (and follows it), so that no column is cut and no scroll bar is needed.
    const int widths[] = {w + 30, w - 10, w, w - 60, w + 24, w};
    const int last = m_model->columnCount() - 1;
    for (int column = 0; column < last; ++column) m_list->setColumnWidth(column, widths[column]);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_showSlaves->setVisible(reader && !m_tamper);
    UpdateCounter();
    ResetSelectAll();
}

void CIPNetworkScan::OnFilterChanged() {
    // The filter goes to the form before BuildColumns, which asks the form for the layout.
    m_form.SetTypeFilter(m_typeFilter, m_filterBox->isChecked());
    BuildColumns();
    if (!m_tamper) StartScan();
}

void CIPNetworkScan::StartScan() {
    m_form.Clear();
    m_model->Reset();
    UpdateCounter();
    m_context.manager.DeviceScan();
    // The second broadcast follows after the gap; the window keeps painting meanwhile.
    QTimer::singleShot(m_scanGapMs, this, [this] { m_context.manager.DeviceScan(); });
}

int CIPNetworkScan::OnDeviceReport(const RavikNG::DeviceScanResult& reply) {
    // Only a true result means a row was added; otherwise the table and the counter stay as they
    // are.
    if (m_form.Report(reply)) {
        m_model->Appended();
        UpdateCounter();
    }
    return 1;
}

bool CIPNetworkScan::CheckRow(int row, bool checked) {
    if (row < 0 || row >= static_cast<int>(m_form.Rows().size())) return false;
    // Only a change from unchecked to checked has to pass MayCheck, which may ask the operator.
    // Unchecking, or checking a checked row again, goes straight through.
    if (checked && !m_form.Rows()[static_cast<size_t>(row)].checked) {
        Forms::Refusal refusal;
        const Forms::Ask ask = [this](const std::string& question) {
            return Controls::Confirm(m_context.prompter, question);
        };
        if (!m_form.MayCheck(m_form.Rows()[static_cast<size_t>(row)], ask, refusal)) {
            Controls::ShowRefusal(m_context.prompter, refusal);
            return false;
        }
    }
    m_form.SetChecked(static_cast<size_t>(row), checked);
    m_model->RowChanged(row);
    return true;
}

void CIPNetworkScan::OnNewAll() {
    // The form gets the new mode before the scan starts, so the replies are judged by it. In
    // tamper mode nothing can be requested: the list is emptied and a message is shown instead.
    m_newAll->SetCheck(!m_newAll->GetCheck());
    const bool all = m_newAll->GetCheck();
    SetButtonText(m_newAll, all ? IDS_SHOW_NEW : IDS_SHOW_ALL);
    m_form.SetShowAll(all);
    if (!m_tamper) return StartScan();
    m_form.Clear();
    m_model->Reset();
    UpdateCounter();
    ResetSelectAll();
    Controls::ShowRefusal(m_context.prompter,
                          Forms::RefusalOf(IDS_TAMPER_AGAIN, -1, Forms::Shown::Information));
}

void CIPNetworkScan::OnSelectAll() {
    m_selectAll->SetCheck(!m_selectAll->GetCheck());
    const bool all = m_selectAll->GetCheck();
    SetButtonText(m_selectAll, all ? IDS_UNSELECT_ALL : IDS_SELECT_ALL);
    // Each row goes through CheckRow, so checking may bring up a question or refusal per row; a
    // refused row stays unchecked and the loop carries on.
    for (int row = 0; row < m_model->rowCount(); ++row) CheckRow(row, all);
}

void CIPNetworkScan::ResetSelectAll() {
    m_selectAll->SetCheck(false);
    SetButtonText(m_selectAll, IDS_SELECT_ALL);
}

void CIPNetworkScan::UpdateCounter() {
    m_counter->setText(ToQ(FormatResourceString(IDS_DEVICE_COUNTER, {std::to_string(m_form.Rows().size())})));
}

void CIPNetworkScan::accept() {
    // The selection is taken first and the table then rereads its rows. m_selection is replaced
    // only when something is checked, so an attempt with no checks leaves it untouched and the
    // dialog open.
    std::vector<ScanSelection> selection = m_form.Selection();
    m_model->Reset();
    if (selection.empty()) {
        Controls::ShowRefusal(m_context.prompter,
                              Forms::RefusalOf(IDS_NO_SELECTION, -1, Forms::Shown::Plain));
        return;
    }
    m_selection = std::move(selection);
    QDialog::accept();
}
