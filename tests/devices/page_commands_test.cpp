// The devices page's commands where a refusal must change nothing: Synchronize pressed while
// another synchronisation runs, the LF set-up dialog's checks before it closes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "controls/iconbutton.h"
#include "page_fixture.h"

namespace devicetest {
namespace {

class PageCommands : public PageTest {};

TEST_F(PageCommands, ARefusedSynchronizeKeepsTheRunningOne) {
    const uint32_t master = Make(Type::RfReader, {{"Name", "M"}, {"Neuron", "001122334455"}});
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "A"}, {"Neuron", "000000A1B2C3"}});
    Open();
    auto* button = Child<CIconButton>(page.get(), "synchronize");
    Select({slave});
    button->click();
    Select({master});
    button->click();
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Still synchronizing... try again after device synchronization."});
    // The master's reply is not the one awaited; the slave's is.
    page->OnDeviceReply(GetParamsReply("00:11:22:33:44:55"));
    EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
    page->OnDeviceReply(GetParamsReply("00:00:00:A1:B2:C3"));
    EXPECT_EQ(page->SyncLabel(), "Succesfull");
}

// A synchronisation that ends without success (a step refused a stored value, or its last try
// failed) shows "Failed" at once, not after the wait; a failure with tries left, or another
// device's end, does not.
TEST_F(PageCommands, AnEndedSynchronisationFailsAtOnce) {
    Make(Type::RfReader, {{"Name", "M"}, {"Neuron", "001122334455"}});
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "A"}, {"Neuron", "000000A1B2C3"}});
    Open();
    Select({slave});
    Child<CIconButton>(page.get(), "synchronize")->click();
    RavikNG::StepResult result;
    result.step = RavikNG::kStepParametersSent;
    page->OnOperationResult(slave, result);  // tries left
    page->OnOperationResult(slave + 1000, [] {
        RavikNG::StepResult other;
        other.ended = true;
        return other;
    }());
    EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
    result.ended = true;
    page->OnOperationResult(slave, result);
    EXPECT_EQ(page->SyncLabel(), "Failed");
}

// Device Info on a standalone LF device and Add Standalone LF: an id another record holds is
// refused while the dialog is open, with what was typed kept; nothing is stored until OK passes.
TEST_F(PageCommands, LFSetupRefusesBeforeItCloses) {
    Make(Type::Pager, {{"Name", "Pager 5"}, {"Neuron", "5"}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}, {"Neuron", "000000000007"}});
    Open();
    const std::string duplicate = "Duplicate id, Device Pager 5 already uses this id.";
    const auto typeAndRefuse = [&](QDialog& d) {
        auto* name = Child<QLineEdit>(&d, "name");
        auto* id = Child<QLineEdit>(&d, "lfId");
        name->setText("Side door");
        id->setFocus();
        id->selectAll();
        TypeText(id, "05");
        Child<QPushButton>(&d, "ok")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{duplicate});
        EXPECT_EQ(name->text(), "Side door");
        EXPECT_EQ(id->text(), "05");
        EXPECT_EQ(d.focusWidget(), id);
        // Nothing was stored while the dialog is open.
        EXPECT_EQ(Field(lf, "Name"), "LF");
        EXPECT_EQ(Field(lf, "Neuron"), "000000000007");
        Screenshot(&d, "lf-setup-refused-duplicate-id");
        id->selectAll();
        TypeText(id, "06");
        Child<QPushButton>(&d, "ok")->click();
    };
    Select({lf});
    OnNextModal(typeAndRefuse);
    page->OnDeviceInfo();
    EXPECT_EQ(Field(lf, "Name"), "Side door");
    EXPECT_EQ(Field(lf, "Neuron"), "000000000006");
    // A new device may not take 06 either: it is that device's id now.
    OnNextModal([&](QDialog& d) {
        auto* id = Child<QLineEdit>(&d, "lfId");
        Child<QLineEdit>(&d, "name")->setText("Back door");
        id->setFocus();
        TypeText(id, "06");
        Child<QPushButton>(&d, "ok")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{"Duplicate id, Device Side door already uses this id."});
        CDWordArray none;
        store.GetIdsOfType(Type::Lf, none);
        EXPECT_EQ(none.size(), 1u);
        id->selectAll();
        TypeText(id, "08");
        Child<QPushButton>(&d, "ok")->click();
    });
    page->OnAddStandaloneLF();
    CDWordArray lfs;
    store.GetIdsOfType(Type::Lf, lfs);
    ASSERT_EQ(lfs.size(), 2u);
    EXPECT_EQ(Field(lfs[1], "Name"), "Back door");
    EXPECT_EQ(Field(lfs[1], "Neuron"), "000000000008");
}

}  // namespace
}  // namespace devicetest
