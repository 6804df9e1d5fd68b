#include "controls/container.h"

#include <QPushButton>

#include "controls/pageinterfaces.h"
#include "controls/propertypage.h"
#include "controls/qtext.h"

namespace {

constexpr int IDS_CANCEL = 305;
constexpr int IDS_OK = 306;
// The dialog background RGB(79,100,202), the gap around the page and between the buttons.
const QColor kBackground(79, 100, 202);
constexpr int kGap = 10;
constexpr int kButtonWidth = 80;

}  // namespace

CContainer::CContainer(const QString& caption, QWidget* parent, int, CPropertyPage* page)
    : QDialog(parent), m_page(page) {
    setWindowTitle(caption);
    QPalette background = palette();
    background.setColor(QPalette::Window, kBackground);
    setPalette(background);
    setAutoFillBackground(true);
    m_ok = new QPushButton(ResText(IDS_OK), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(ResText(IDS_CANCEL), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_ok, &QPushButton::clicked, this, &CContainer::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CContainer::reject);
    if (m_page) {
        m_page->setParent(this);
        m_page->CreatePageWindow();
    }
    LayOut();
}

CContainer::~CContainer() {
    if (m_page && m_page->parentWidget() == this) m_page->setParent(nullptr);
}

void CContainer::ForwardHeardBadge(const RavikNG::BadgeEvent& event) {
    if (!m_page || !m_page->HasWindow()) return;
    if (auto* badges = dynamic_cast<IBadgesPage*>(m_page.data())) badges->AddHeardBadge(event);
}

void CContainer::accept() {
    if (m_page && (!m_page->OnKillActive() || !m_page->OnApply())) return;
    QDialog::accept();
}

void CContainer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_page) m_page->OnSetActive();
    // Centred over the parent.
    if (QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
}

void CContainer::LayOut() {
    const QSize pageSize = m_page ? m_page->size().expandedTo(m_page->minimumSize()) : QSize(0, 0);
    if (m_page) m_page->setGeometry(kGap, kGap, pageSize.width(), pageSize.height());
    const int height = m_ok->sizeHint().height();
    const int width = std::max(kGap * 3 + 2 * kButtonWidth, pageSize.width() + 2 * kGap);
    const int top = (m_page ? pageSize.height() + 2 * kGap : kGap);
    // Cancel ends 10 pixels from the right edge, OK 10 pixels left of Cancel.
    QPushButton* buttons[] = {m_cancel, m_ok};
    for (int i = 0; i < 2; ++i)
        buttons[i]->setGeometry(width - (i + 1) * kGap - (i + 1) * kButtonWidth, top, kButtonWidth, height);
    setFixedSize(width, top + height + kGap);
}
