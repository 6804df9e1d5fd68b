/*
 * Gives pages their standard size, makes their controls on demand and opens chooser pages through
 * the context's factory.
 */
#include "controls/propertypage.h"

#include "controls/pagecontext.h"

CPropertyPage::CPropertyPage(QWidget* parent) : QWidget(parent) {
    resize(kPageSize);
}

bool CPropertyPage::CreatePageWindow() {
    // A failed OnInitDialog leaves the flag false, so the next call tries again; after a success
    // it is not run again.
    if (!m_created) m_created = OnInitDialog();
    return m_created;
}

std::unique_ptr<CPropertyPage> MakeChooser(ChooserKind kind, const PageContext& context) {
    // Without a factory in the context the caller gets null and must check for it.
    return context.choosers ? context.choosers(kind, context) : nullptr;
}
