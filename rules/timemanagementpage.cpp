/*
 * Shows the time frames and holidays in two grids, lets the user add, edit and delete them, and
 * collects the checked frames for the opener. OnInitDialog builds the widgets, reads the opener's
 * list and fills the grids, so the record id has to be set before it runs. The add and delete
 * commands change the store and the grid row together, while OnApply saves the rows and then works
 * out what GetSelection returns. The frames checked at opening are remembered in between, so that
 * SaveAll can tell whether the user changed the choice.
 */
#include "rules/timemanagementpage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "controls/dialogart.h"
#include "controls/gridsupport.h"
#include "controls/iconbutton.h"
#include "controls/iconbuttonspec.h"
#include "controls/pagecontext.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/transparentctrls.h"
#include "core/cache.h"
#include "core/records.h"
#include "core/texts.h"
#include "rules/listctrlholiday.h"
#include "rules/listctrltz.h"
#include "rules/timeform.h"

using namespace TimeManagement;

namespace {

// A COLORREF holds blue in its high byte and red in its low one, so this is pure blue.
constexpr COLORREF kBlueText = 0xFF0000;

const QColor kBackground(79, 100, 202);
const QColor kNotSelected(200, 72, 107);
const QColor kSelected(0, 255, 0);

constexpr int kPageWidth = 720;
constexpr int kMargin = 10;
constexpr int kButtonSize = 32;
constexpr int kCountWidth = 190;

// Gives -1 when no row is selected, which ends the delete loops. They call it again after each
// deletion, because the rows below a deleted one move up.
int FirstSelectedRow(const CListCtrlEx& grid) {
    for (int row = 0; row < grid.GetItemCount(); ++row) {
        if (grid.IsRowSelected(row)) return row;
    }
    return -1;
}

}  // namespace

// The store and the prompter are held by reference and must outlive the page.
CTimeManagementPage::CTimeManagementPage(const PageContext& context, QWidget* parent)
    : CPropertyPage(parent), m_store(context.store), m_prompter(context.prompter), m_context(context) {
    setObjectName(QStringLiteral("timeManagementPage"));
}

std::optional<std::vector<uint32_t>> CTimeManagementPage::GetSelection() const {
    // An empty optional means "write nothing", whereas an empty vector is a real answer: no frame
    // is checked.
    if (!m_applied || !m_preselection.read) return std::nullopt;
    return m_selection;
}

// An add or delete button, placed by LayOut, clicking command. Tab reaches it; Enter or Space
// clicks it.
CIconButton* CTimeManagementPage::MakeButton(unsigned icon, int tooltipId, int id, const char* objectName,
                                             void (CTimeManagementPage::*command)()) {
    Controls::IconButtonLook look;
    // The palette is read inside the callback, so each call takes the button colour of that
    // moment.
    look.paint = [](CIconButton& button) {
        button.SetTextColor(kBlueText);
        button.SetFaceColors(ToColorRef(QApplication::palette().color(QPalette::Button)), kHollowColor,
                             kHollowColor);
    };
    look.clickOnKeys = true;
    CIconButton* button = Controls::MakeIconButton(
        this, look,
        {DialogArtPath(icon), QRect(0, 0, kButtonSize, kButtonSize), id, objectName, ResText(tooltipId)});
    connect(button, &QAbstractButton::clicked, this, command);
    return button;
}

// The labels and counts: the dialog font with face "StartPage1" at 12 points.
void CTimeManagementPage::StyleLabels() {
    m_labelFont.FromFont(QApplication::font(), this);
    m_labelFont.SetFaceName(QStringLiteral("StartPage1"));
    m_labelFont.SetSize(12.0);
    // If the font cannot be made, the labels keep the one they have.
    if (m_labelFont.Create(this)) {
        // The casts give the list one element type, since the labels and the counts are of
        // different classes.
        for (QWidget* label :
             {static_cast<QWidget*>(m_timeFrameLabel), static_cast<QWidget*>(m_holidayLabel),
              static_cast<QWidget*>(m_timeFrameCount), static_cast<QWidget*>(m_holidayCount)})
            label->setFont(*m_labelFont.GetHandle());
    }
    // The counts keep the plain look of a dialog's static text.
    for (QLabel* count : {m_timeFrameCount, m_holidayCount}) {
        // Child widgets inherit the page's palette with its blue background, so the counts are
        // given the application's colours explicitly. Filling has to be switched on too, as a
        // plain QLabel does not paint its background.
        QPalette plain = count->palette();
        plain.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        plain.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
        count->setPalette(plain);
        count->setAutoFillBackground(true);
    }
}

bool CTimeManagementPage::OnInitDialog() {
    setWindowTitle(ResText(IDS_TIME_MANAGEMENT));
    QPalette background = palette();
    background.setColor(QPalette::Window, kBackground);
    setPalette(background);
    setAutoFillBackground(true);

    m_timeFrameLabel = new CTranparentStatic(ResText(IDS_TIME_FRAME), this);
    m_addTimeFrame = MakeButton(kDialogAddIcon, IDS_ADD_TIME_FRAME, 1019, "addTimeFrame",
                                &CTimeManagementPage::OnAddTimeFrame);
    m_deleteTimeFrame = MakeButton(kDialogDeleteIcon, IDS_DELETE_TIME_FRAME, 1020, "deleteTimeFrame",
                                   &CTimeManagementPage::OnDeleteTimeFrame);
    m_timeFrameCount = new QLabel(this);
    m_timeFrameCount->setObjectName(QStringLiteral("timeFrameCount"));
    m_timeFrames = new CListCtrlTZ(m_context, this);
    m_holidayLabel = new CTranparentStatic(ResText(IDS_HOLIDAY), this);
    m_addHoliday =
        MakeButton(kDialogAddIcon, IDS_ADD_HOLIDAY, 1021, "addHoliday", &CTimeManagementPage::OnAddHoliday);
    m_deleteHoliday = MakeButton(kDialogDeleteIcon, IDS_DELETE_HOLIDAY, 1022, "deleteHoliday",
                                 &CTimeManagementPage::OnDeleteHoliday);
    m_holidayCount = new QLabel(this);
    m_holidayCount->setObjectName(QStringLiteral("holidayCount"));
    m_holidays = new CListCtrlHoliday(m_context, this);
    connect(m_timeFrames, &CListCtrlEx::listKeyDown, this,
            [this](int key) { OnListKeyDown(m_timeFrames, key); });
    connect(m_holidays, &CListCtrlEx::listKeyDown, this, [this](int key) { OnListKeyDown(m_holidays, key); });

    // Needs all four labels to exist, and the buddies below need the grids, so this follows their
    // creation.
    StyleLabels();
    m_timeFrameLabel->setBuddy(m_timeFrames);
    m_holidayLabel->setBuddy(m_holidays);
    m_timeFrames->setAccessibleName(m_timeFrameLabel->text());
    m_holidays->setAccessibleName(m_holidayLabel->text());

    // The top of 0 is provisional, as LayOut moves the grid later. The width is 720 - 2 * 10 =
    // 700.
    m_timeFrames->setGeometry(kMargin, 0, kPageWidth - 2 * kMargin, 200);
    m_timeFrames->InitList();
    m_timeFrames->SetRowHeight(30);
    m_timeFrames->FitHeightToRows(6);
    // Must come before LoadTimeFrames, which asks the preselection about every row it adds.
    m_preselection = ReadPreselection(m_store, m_recordId);
    LoadTimeFrames();

    m_holidays->setGeometry(kMargin, 0, kPageWidth - 2 * kMargin, 200);
    m_holidays->InitList();
    LoadHolidays();
    m_holidays->SetRowHeight(25);
    m_holidays->FitHeightToRows(7);
    // Stacks the two blocks by the height of each grid, so it has to follow the calls that size
    // them.
    LayOut();

    // OnListKeyDown reads the enabled state of the delete buttons as well, so disabling them here
    // also turns off the Delete key.
    const bool admin = Controls::IsAdmin(m_store);
    for (CIconButton* button : {m_addTimeFrame, m_deleteTimeFrame, m_addHoliday, m_deleteHoliday})
        button->setEnabled(admin);
    // Uses the numbers of hidden records that both load methods set, so it comes after them.
    UpdateCounts();
    return true;
}

void CTimeManagementPage::LayOut() {
    int top = kMargin;
    // Places one label, its buttons, its count and its grid, and advances top for the next block.
    // From top 18 the buttons sit at y 18 with x 140 and 178, the count at x 224 and the grid at y
    // 60; with a grid 200 high the next block starts at 60 + 200 + 16 = 276.
    auto row = [this, &top](QWidget* label, QWidget* add, QWidget* remove, QWidget* count,
                            CListCtrlEx* grid) {
        label->setGeometry(kMargin, top + 4, 120, 26);
        add->move(kMargin + 130, top);
        remove->move(kMargin + 130 + kButtonSize + 6, top);
        count->setGeometry(kMargin + 130 + 2 * kButtonSize + 20, top + 6, kCountWidth, 22);
        top += kButtonSize + 10;
        grid->move(kMargin, top);
        top += grid->height() + 16;
    };
    // The legend takes the top right corner, above the time-frame grid.
    top = 18;
    row(m_timeFrameLabel, m_addTimeFrame, m_deleteTimeFrame, m_timeFrameCount, m_timeFrames);
    row(m_holidayLabel, m_addHoliday, m_deleteHoliday, m_holidayCount, m_holidays);
    // The last block left a gap of 16 below its grid; taking 6 off leaves the usual margin of 10.
    resize(kPageWidth, top - 6);
}

void CTimeManagementPage::LoadTimeFrames() {
    CDWordArray frames;
    m_store.GetIdsOfType(Ravik2::RecordType::TimeZone, frames);
    m_checkedAtOpen.clear();
    m_hiddenFrames = AppendRecordRows(*m_timeFrames, m_store, frames, [this](int row, uint32_t frame) {
        m_timeFrames->LoadRow(row);
        // Checks needs the name as well as the id, because a list of just "2" is matched by name.
        std::string name;
        m_store.GetRecordName(name, frame);
        if (m_preselection.Checks(frame, name)) {
            m_timeFrames->SetCheck(row, true);
            // Keeps record ids and not row numbers, since rows may be added and deleted before OK.
            m_checkedAtOpen.push_back(frame);
        }
    });
    if (m_timeFrames->GetItemCount() > 0) m_timeFrames->EnsureRowVisible(0);
}

void CTimeManagementPage::LoadHolidays() {
    // Starts from an empty grid, so loading again does not double the rows.
    m_holidays->DeleteAllItems();
    CDWordArray holidays;
    m_store.GetIdsOfType(Ravik2::RecordType::Holiday, holidays);
    m_hiddenHolidays = AppendRecordRows(*m_holidays, m_store, holidays,
                                        [this](int row, uint32_t) { m_holidays->LoadRow(row); });
}

void CTimeManagementPage::UpdateCounts() {
    // Records an import left beyond what a grid holds are named, so that no one takes the
    // rows for the whole store.
    auto text = [](int textId, int shown, int hidden) {
        QString count = ToQ(CountText(textId, shown));
        if (hidden > 0)
            count += QLatin1Char(' ') + ToQ(FormatResourceString(IDS_NOT_SHOWN, {std::to_string(hidden)}));
        return count;
    };
    m_timeFrameCount->setText(text(IDS_TOTAL_TIMEZONES, m_timeFrames->GetItemCount(), m_hiddenFrames));
    m_holidayCount->setText(text(IDS_TOTAL_HOLIDAYS, m_holidays->GetItemCount(), m_hiddenHolidays));
    // A long text widens the label beyond 190 pixels, and a shorter one later brings it back to
    // 190.
    for (QLabel* count : {m_timeFrameCount, m_holidayCount})
        count->resize(std::max(kCountWidth, count->sizeHint().width()), count->height());
}

void CTimeManagementPage::OnAddTimeFrame() {
    // The row is inserted before the record is created: a grid that takes no more rows then leaves
    // no record behind, and a record that cannot be made only costs the new row.
    const int row = m_timeFrames->InsertItem(m_timeFrames->GetItemCount(), QString());
    if (row < 0) return;
    m_timeFrames->CreateRowControls(row);
    std::string name;
    const uint32_t frame = TimeForm::CTimeFrameForm(m_store).Create(name);
    if (frame == 0) {
        m_timeFrames->DeleteItem(row);
        Controls::ShowRefusal(m_prompter, Forms::StoreBusy());
        return;
    }
    // Deleting the row and collecting the selection both read the record id from here. The new
    // frame is not among those checked at opening, so it alters the opener's list only if its box
    // is checked.
    m_timeFrames->SetItemData(row, frame);
    m_timeFrames->SetItemText(row, CListCtrlTZ::kName, ToQ(name));
    m_timeFrames->EnsureRowVisible(row);
    m_timeFrames->RedrawRow(row);
    UpdateCounts();
}

void CTimeManagementPage::OnDeleteTimeFrame() {
    if (FirstSelectedRow(*m_timeFrames) < 0) return;
    int selected = 0;
    // Counted before anything is deleted, so that a refusal leaves every row in place. With 5
    // rows, 5 selected are refused and 4 go on. Only rows count here; records without a row do not
    // stand in for the frame that must remain.
    for (int row = 0; row < m_timeFrames->GetItemCount(); ++row) selected += m_timeFrames->IsRowSelected(row);
    if (m_timeFrames->GetItemCount() == 1 || selected == m_timeFrames->GetItemCount()) {
        Controls::ShowRefusal(m_prompter, Forms::RefusalOf(IDS_TZ_MANDATORY, -1, Forms::Shown::Plain));
        return;
    }
    for (int row; (row = FirstSelectedRow(*m_timeFrames)) >= 0;) {
        const uint32_t frame = m_timeFrames->GetItemData(row);
        uint32_t master = 0;
        // False with master still 0 means that the store could not be read, so that case gets the
        // busy message instead of a master's name. The loop stops at the first refusal, and frames
        // deleted before it stay deleted.
        if (!IsTimeFrameRemovable(m_store, frame, master)) {
            Controls::ShowRefusal(m_prompter, master != 0 ? Forms::Refusal(0, InUseText(m_store, master), -1,
                                                                           Forms::Shown::Plain)
                                                          : Forms::StoreBusy());
            break;
        }
        if (!RemoveRow(*m_timeFrames, row)) break;
    }
    // Also after a refusal that followed other deletions.
    m_timeFrames->RedrawRow(-1, 0, true);
    UpdateCounts();
}

void CTimeManagementPage::OnAddHoliday() {
    QString name;
    // Takes the lowest number that no row uses: beside "Holiday_0" and "Holiday_2" the new one is
    // "Holiday_1".
    for (int n = 0;; ++n) {
        name = QStringLiteral("Holiday_%1").arg(n);
        if (m_holidays->FindItem(name) < 0) break;
    }
    const int row = m_holidays->InsertItem(m_holidays->GetItemCount(), name);
    if (row < 0) return;
    std::string text, stored;
    FromQ(name, text);
    // Read once, so that the year given to the form and the date given to Create agree even when
    // midnight passes in between.
    const QDate today = QDate::currentDate();
    const uint32_t holiday = TimeForm::CHolidayForm(m_store, today.year())
                                 .Create(text, {today.year(), today.month(), today.day()}, stored);
    if (holiday == 0) {
        m_holidays->DeleteItem(row);
        Controls::ShowRefusal(m_prompter, Forms::StoreBusy());
        return;
    }
    m_holidays->CreateRowControls(row);
    // LoadRow is given only the row number, so the row must hold its record id by then.
    m_holidays->SetItemData(row, holiday);
    m_holidays->LoadRow(row);
    m_holidays->SetItemText(row, CListCtrlHoliday::kName, name);  // OK stores the name the row shows
    m_holidays->EnsureRowVisible(row);
    m_holidays->RedrawRow(row);
    UpdateCounts();
}

void CTimeManagementPage::OnDeleteHoliday() {
    // Unlike time frames, holidays may all be deleted, and no check for users of the record comes
    // first.
    for (int row; (row = FirstSelectedRow(*m_holidays)) >= 0;) {
        if (!RemoveRow(*m_holidays, row)) break;
    }
    m_holidays->RedrawRow(-1, 0, true);
    UpdateCounts();
}

bool CTimeManagementPage::RemoveRow(CListCtrlEx& grid, int row) {
    // The store goes first, so a record that could not be removed keeps its row. A record that was
    // already gone counts as removed, and its row disappears too.
    if (!TimeForm::RemoveTimeRecord(m_store, grid.GetItemData(row))) {
        Controls::ShowRefusal(m_prompter, Forms::StoreBusy());
        return false;
    }
    grid.DeleteItem(row);
    return true;
}

void CTimeManagementPage::OnListKeyDown(CListCtrlEx* grid, int key) {
    if (key != Qt::Key_Delete) return;
    // The Delete key does what the grid's delete button does, for those who may use it.
    if (grid == m_timeFrames && m_deleteTimeFrame->isEnabled()) OnDeleteTimeFrame();
    if (grid == m_holidays && m_deleteHoliday->isEnabled()) OnDeleteHoliday();
}

bool CTimeManagementPage::OnApply() {
    return SaveAll();
}

bool CTimeManagementPage::SaveAll() {
    // A refused time frame row ends the call before any holiday is saved. The selection is set
    // only after both grids went through, so a refusal on the first OK leaves GetSelection without
    // a value.
    if (!SaveRows(*m_timeFrames) || !SaveHolidays()) return false;
    std::vector<ShownFrame> shown;
    // Frames deleted while the page was open have no row any more and so do not enter the shown
    // list.
    for (int row = 0; row < m_timeFrames->GetItemCount(); ++row) {
        const uint32_t frame = m_timeFrames->GetItemData(row);
        const bool atOpen =
            std::find(m_checkedAtOpen.begin(), m_checkedAtOpen.end(), frame) != m_checkedAtOpen.end();
        shown.push_back({frame, atOpen, m_timeFrames->GetCheck(row)});
    }
    m_selection = SelectionToWrite(m_store, m_preselection, shown);
    m_applied = true;
    return true;
}

bool CTimeManagementPage::SaveHolidays() {
    return SaveRows(*m_holidays);
}

bool CTimeManagementPage::SaveRows(CPickerGrid& grid) {
    // The rows before a refused one stay saved; the refused one turns red.
    for (int row = 0; row < grid.GetItemCount(); ++row) {
        // Stops at the first refused row; those after it are neither saved nor have their mark
        // changed in this pass.
        if (!grid.SaveRow(row)) {
            grid.SetRowFlags(row, CListCtrlEx::kMarked, true);
            grid.RedrawRow(row, 0, true);
            return false;
        }
        // Clears the mark that an earlier refused attempt may have left on this row.
        grid.SetRowFlags(row, CListCtrlEx::kMarked, false);
    }
    return true;
}

void CTimeManagementPage::paintEvent(QPaintEvent* event) {
    // The base class paints first, so that the legend lies on top of it.
    CPropertyPage::paintEvent(event);
    QPainter painter(this);
    const int right = width();
    const struct {
        int top;
        QColor colour;
        int textId;
    } keys[] = {{5, kNotSelected, IDS_NOT_SELECTED}, {30, kSelected, IDS_SELECTED}};
    for (const auto& key : keys) {
        // A QRect made from two points includes both corners, so each square is 20 by 20 pixels.
        // On a page 720 wide it spans x 590 to 609, and its text starts at 615.
        painter.fillRect(QRect(QPoint(right - 130, key.top), QPoint(right - 111, key.top + 19)), key.colour);
        painter.setPen(key.colour);
        // TextDontClip lets a caption longer than the rectangle run on instead of being cut off.
        painter.drawText(QRect(QPoint(right - 105, key.top + 2), QPoint(right - 11, key.top + 19)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, ResText(key.textId));
    }
}
