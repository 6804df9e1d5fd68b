#pragma once
// A chooser page for UI tests that stands in for the badges or pagers page in choosing mode: it
// records what the opener gives it (choosing mode, chosen ids) and the badges heard while it is
// open, and hands back the ids the test scripted. Header-only; for the Qt test folders.
#include <QLabel>
#include <memory>
#include <vector>

#include "comm/notices.h"
#include "controls/pageinterfaces.h"
#include "controls/propertypage.h"

namespace testsupport {

// What the choosers of one kind saw; it outlives the pages, which the opener destroys.
struct ChooserJournal {
    int made = 0;                            // pages made by the factory
    bool choosing = false;                   // the last page was put into choosing mode
    std::vector<uint32_t> given;             // the ids the last page was given
    std::vector<uint32_t> answer;            // the ids every page hands back
    std::vector<RavikNG::BadgeEvent> heard;  // heard badges that reached a page
};

// The pagers page in choosing mode: no badges page, so heard badges never reach it.
class CScriptedChooser : public CPropertyPage, public IChooserPage {
public:
    CScriptedChooser(ChooserJournal& journal, const char* title) : m_journal(journal) {
        setObjectName("scriptedChooser");
        resize(320, 160);
        auto* label = new QLabel(title, this);
        label->move(16, 16);
    }
    void SetChoosing(bool choosing) override { m_journal.choosing = choosing; }
    void SetChosen(const std::vector<uint32_t>& ids) override { m_journal.given = ids; }
    std::vector<uint32_t> GetChosen() const override { return m_journal.answer; }

protected:
    ChooserJournal& m_journal;
};

// The badges page in choosing mode: it also takes heard badges.
class CScriptedBadgeChooser : public CScriptedChooser, public IBadgesPage {
public:
    using CScriptedChooser::CScriptedChooser;
    void AddHeardBadge(const RavikNG::BadgeEvent& event) override { m_journal.heard.push_back(event); }
    void ClearBadges() override {}
};

// Scripted choosers for badges and pagers: Factory() goes into the context of the tables under
// test, and the journals say what the pages it made saw.
class CScriptedChoosers {
public:
    CScriptedChoosers() = default;
    CScriptedChoosers(const CScriptedChoosers&) = delete;
    CScriptedChoosers& operator=(const CScriptedChoosers&) = delete;

    ChooserFactory Factory() {
        return [this](ChooserKind kind, const PageContext&) -> std::unique_ptr<CPropertyPage> {
            if (kind == ChooserKind::Badges) {
                ++badges.made;
                return std::make_unique<CScriptedBadgeChooser>(badges, "Badges to choose");
            }
            ++pagers.made;
            return std::make_unique<CScriptedChooser>(pagers, "Pagers to choose");
        };
    }

    ChooserJournal badges;
    ChooserJournal pagers;
};

}  // namespace testsupport
