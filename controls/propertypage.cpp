#include "controls/propertypage.h"

#include <map>
#include <mutex>

#include "controls/pageinterfaces.h"

CPropertyPage::CPropertyPage(QWidget* parent) : QWidget(parent) {
    resize(kPageSize);
}

bool CPropertyPage::CreatePageWindow() {
    if (!m_created) m_created = OnInitDialog();
    return m_created;
}

namespace {

std::mutex g_choosersMutex;
std::map<ChooserKind, ChooserFactory>& Choosers() {
    static std::map<ChooserKind, ChooserFactory> choosers;
    return choosers;
}

}  // namespace

void RegisterChooser(ChooserKind kind, ChooserFactory factory) {
    std::lock_guard<std::mutex> guard(g_choosersMutex);
    if (factory)
        Choosers()[kind] = std::move(factory);
    else
        Choosers().erase(kind);
}

std::unique_ptr<CPropertyPage> MakeChooser(ChooserKind kind, const PageContext& context) {
    ChooserFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_choosersMutex);
        auto found = Choosers().find(kind);
        if (found == Choosers().end()) return nullptr;
        factory = found->second;
    }
    return factory(context);
}
