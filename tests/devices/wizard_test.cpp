// The image import wizard over images built from a second store and kept by the device manager
// as after a read back: its rules (rows, question, overwrite box, refusals), the progress lines
// painted while the import runs, the store it fills, and its accessible names and looks.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "controls/prompter.h"
#include "devices/importwizard.h"
#include "transfer_fixture.h"

namespace devicetest {
namespace {

using Controls::BoxIcon;

// A wizard that checks, at each progress line, that Close is disabled and that Import starts
// nothing.
class CWatchedWizard : public CImportWizard {
public:
    using CImportWizard::CImportWizard;
    void ImportProgress(const std::string& text) override {
        lines.push_back(text);
        closeEnabled = closeEnabled || CloseButton()->isEnabled();
        const int before = Log()->blockCount();
        ImportButton()->click();
        pressStarted = pressStarted || Log()->blockCount() < before;
        CImportWizard::ImportProgress(text);
    }
    std::vector<std::string> lines;
    bool closeEnabled = false;
    bool pressStarted = false;
};

class ImportWizard : public TransferTest {
protected:
    void Keep(uint32_t id, const std::string& image) {
        ASSERT_TRUE(manager.StoreLPImage(id, reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    }
    std::unique_ptr<CWatchedWizard> Wizard(uint32_t id) {
        auto wizard = std::make_unique<CWatchedWizard>(Context(), id, Ravik2::ImportPause());
        wizard->show();
        return wizard;
    }
    static void Check(CImportWizard& w, int row, bool on) {
        w.CategoryRow(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    static std::vector<std::string> LogLines(CImportWizard& w) {
        std::vector<std::string> lines;
        for (const QString& line : w.Log()->toPlainText().split('\n')) lines.push_back(line.toStdString());
        return lines;
    }
    // The last progress line is shown whole: its first and last visual lines lie inside the
    // log's viewport.
    static void ExpectLastLineWhole(CImportWizard& w) {
        QCoreApplication::processEvents();  // what the operator sees once the import returned
        QPlainTextEdit& log = *w.Log();
        QTextCursor cursor(log.document());
        cursor.movePosition(QTextCursor::End);
        const QRect end = log.cursorRect(cursor);
        cursor.movePosition(QTextCursor::StartOfBlock);
        const QRect start = log.cursorRect(cursor);
        const QRect viewport = log.viewport()->rect();
        EXPECT_TRUE(viewport.contains(start) && viewport.contains(end))
            << "viewport " << viewport.height() << ", last line from " << start.top() << " to "
            << end.bottom();
    }
    std::string StoreText() {
        std::string text;
        store.Serialize(text);
        return text;
    }
};

TEST_F(ImportWizard, RulesOfTheWizard) {
    Keep(master, RfSiteImage(3));
    Keep(espa, EspaSiteImage());
    const std::string before = StoreText();
    {
        auto w = Wizard(master);
        EXPECT_TRUE(w->OverwriteBox()->isEnabled());  // before any change
        w->ImportButton()->click();
        EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::Error);
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{"Choose at least one category to import"});
        EXPECT_TRUE(w->Log()->isHidden());
        // The overwrite box follows "Badges" from the first change on.
        w->OverwriteBox()->setChecked(true);
        Check(*w, 0, true);
        EXPECT_FALSE(w->OverwriteBox()->isEnabled());
        EXPECT_FALSE(w->OverwriteBox()->isChecked());
        Check(*w, 1, true);
        EXPECT_TRUE(w->OverwriteBox()->isEnabled());
        Check(*w, 1, false);
        // Rules without badges: No changes nothing.
        w->ImportButton()->click();
        ASSERT_EQ(prompter.Calls().size(), 1u);
        EXPECT_EQ(prompter.Calls()[0].buttons, Controls::BoxButtons::YesNo);
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{
                      "You choose to import only rules, This can cause some rules not to work properly.\n"
                      "Are you sure you want to proceed?"});
        EXPECT_TRUE(w->Log()->isHidden());
    }
    {
        auto w = Wizard(espa);
        EXPECT_EQ(w->Categories()->topLevelItemCount(), 1);
        EXPECT_FALSE(w->OverwriteBox()->isEnabled());
        Check(*w, 0, true);
        EXPECT_FALSE(w->OverwriteBox()->isEnabled());
        w->ImportButton()->click();
        EXPECT_EQ(prompter.TakeTexts().size(), 1u);  // always asked
    }
    EXPECT_EQ(StoreText(), before);

    // An image without the magic is refused by the importer; the store stays as it was.
    std::string bad = RfSiteImage(3);
    bad[0] = 0;
    Keep(master, bad);
    auto w = Wizard(master);
    Check(*w, 0, true);
    Check(*w, 1, true);
    w->ImportButton()->click();
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Fail to read local processing image.LC image is Invalid."});
    EXPECT_EQ(StoreText(), before);
}

// Both categories bring the second store's badges, rules, actions and time frames; each line
// is in the log while the import runs, Close is disabled meanwhile and Import starts nothing.
TEST_F(ImportWizard, ImportsAnRfImageLineByLine) {
    for (const int badges : {3, 10}) {
        Keep(master, RfSiteImage(badges));
        auto w = Wizard(master);
        Check(*w, 0, true);
        Check(*w, 1, true);
        if (badges == 3) Screenshot(w.get(), "import_wizard_rf_before");
        if (badges == 10) w->resize(520, 400);  // a smaller window leaves the log less room
        // The rule of the 3 badges imported first gets 10: the importer asks first.
        if (badges == 10) prompter.QueueAnswer(Controls::IDYES);
        w->ImportButton()->click();
        EXPECT_EQ(prompter.TakeTexts().size(), badges == 10 ? 1u : 0u);
        const std::string n = std::to_string(badges);
        ASSERT_GE(w->lines.size(), 5u);
        EXPECT_EQ(w->lines.front(), "Importing Badges : Total number of badges " + n);
        EXPECT_NE(std::find(w->lines.begin(), w->lines.end(),
                            "Importing Badges : Created " + std::string(badges == 3 ? "3" : "7") +
                                " Imported " + n + " out of " + n + " "),
                  w->lines.end());
        EXPECT_EQ(w->lines.back(), "Successfully imported master data");
        EXPECT_EQ(LogLines(*w), w->lines);
        EXPECT_FALSE(w->closeEnabled);
        EXPECT_FALSE(w->pressStarted);
        EXPECT_TRUE(w->CloseButton()->isEnabled());
        EXPECT_TRUE(w->Log()->isVisible());
        ExpectLastLineWhole(*w);
        if (badges == 10) Screenshot(w.get(), "import_wizard_rf_after");

        // A second import shows only its own lines.
        const size_t first = w->lines.size();
        w->ImportButton()->click();
        EXPECT_EQ(LogLines(*w).size(), w->lines.size() - first);
    }
    for (int n = 0; n < 10; ++n) {
        const uint32_t badge = store.FindByNeuron(0xB000 + n);
        ASSERT_NE(badge, 0u) << n;
        EXPECT_EQ(Field(badge, "Name"), "Badge " + std::to_string(n));
    }
    const auto rules = Ravik2::Triggers(store, master);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(Field(rules[0], "DisplayMsg"), "Door pressed");
    const auto actions = Ravik2::Outputs(store, master);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(Field(actions[0], "Port"), "250");
    EXPECT_NE(store.FindByNeuron(0xA1B2C3ULL), 0u);  // the slave the rule names
}

TEST_F(ImportWizard, ImportsAnEspaImage) {
    Keep(espa, EspaSiteImage());
    auto w = Wizard(espa);
    Check(*w, 0, true);
    Screenshot(w.get(), "import_wizard_espa_before");
    prompter.QueueAnswer(Controls::IDYES);
    w->ImportButton()->click();
    EXPECT_EQ(w->lines.back(), "Successfully imported master data");
    EXPECT_EQ(Ravik2::OfType(store, Type::EspaTrigger).size(), 1u);
    Screenshot(w.get(), "import_wizard_espa_after");
}

// An image badge whose id a pager holds refuses the import in the desktop's own box, naming
// both; the store stays as it was.
TEST_F(ImportWizard, IdHeldByAPagerIsRefusedInABox) {
    Keep(master, RfSiteImage(3));
    Make(Type::Pager, {{"Name", "Night nurse"}, {"Neuron", BadgeNeuron(1)}});
    const std::string before = StoreText();
    Controls::CDesktopPrompter desktop;
    auto w =
        std::make_unique<CImportWizard>(PageContext{store, manager, desktop}, master, Ravik2::ImportPause());
    w->show();
    Check(*w, 0, true);
    Check(*w, 1, true);
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        Screenshot(box, "import_wizard_refused_id_held");
        box->button(QMessageBox::Ok)->click();
    });
    w->ImportButton()->click();
    EXPECT_EQ(
        shown.toStdString(),
        "The image was not imported: it holds the badge 0000B001, but the pager Night nurse already has "
        "that id. Give that record another id, then import again. Nothing was changed.");
    EXPECT_EQ(StoreText(), before);
}

// The store's action moved to another port since the image was read: the importer's question,
// a Yes/No box listing the action and what it becomes, comes through the wizard's prompter.
// No changes nothing; Yes takes the image. The same image again asks nothing.
TEST_F(ImportWizard, ChangesToTheStoreAreAskedAboutFirst) {
    Keep(master, RfSiteImage(3));
    auto w = Wizard(master);
    Check(*w, 0, true);
    Check(*w, 1, true);
    w->ImportButton()->click();  // the master had no rules: nothing to ask
    EXPECT_TRUE(prompter.TakeTexts().empty());
    const uint32_t action = Ravik2::Outputs(store, master).at(0);
    store.SetString(action, "Port", "251");
    const std::string before = StoreText();
    const std::string line = "The action \"" + Field(action, "Name") +
                             "\" becomes action 1 of the image (port 250, activate), under a new name.";
    for (const int answer : {Controls::IDNO, Controls::IDYES}) {
        prompter.QueueAnswer(answer);
        w->ImportButton()->click();
        ASSERT_EQ(prompter.Calls().size(), 1u);
        EXPECT_EQ(prompter.Calls()[0].buttons, Controls::BoxButtons::YesNo);
        EXPECT_EQ(prompter.Calls()[0].icon, BoxIcon::Question);
        EXPECT_NE(prompter.TakeTexts()[0].find(line), std::string::npos);
        if (answer == Controls::IDNO) {
            EXPECT_EQ(StoreText(), before);
        }
    }
    EXPECT_EQ(Field(Ravik2::Outputs(store, master).at(0), "Port"), "250");
    w->ImportButton()->click();
    EXPECT_TRUE(prompter.TakeTexts().empty());
}

// Every control is found by its name through the accessibility interface.
TEST_F(ImportWizard, AccessibleNames) {
    Keep(master, RfSiteImage(3));
    auto w = Wizard(master);
    Check(*w, 0, true);
    Check(*w, 1, true);
    w->ImportButton()->click();
    EXPECT_EQ(AccessibleName(w->Categories()), "Categories");
    EXPECT_EQ(AccessibleName(w->OverwriteBox()), "Overwrite badge names in case the badge exist");
    EXPECT_EQ(AccessibleName(w->Log()), "Import progress");
    EXPECT_EQ(AccessibleName(w->ImportButton()), "Import");
    EXPECT_EQ(AccessibleName(w->CloseButton()), "Close");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w->Categories());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (int i = 0; i < list->childCount(); ++i)
        rows.push_back(list->child(i)->text(QAccessible::Name).toStdString());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Rules,Actions And Time Frames"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Badges"), rows.end());
}

}  // namespace
}  // namespace devicetest
