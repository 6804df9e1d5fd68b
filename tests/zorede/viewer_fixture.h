#pragma once
// The viewer's window under test: a scripted desktop shell, a folder that is both the current
// directory (where the reports go) and the config home (where the ini goes), and the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "report/zorede/reportbutton.h"
#include "report/zorede/viewerdlg.h"
#include "report/zorede/viewershell.h"

namespace zoredetest {

// Records messages and opened files; answers the file dialog from a script.
struct ScriptedShell : Zorede::IViewerShell {
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool OpenDocument(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    bool ChooseOpenFile(const std::string& extension, const std::string& filter, std::string& path) override {
        askedExtension = extension;
        askedFilter = filter;
        if (chosenFile.empty()) return false;
        path = chosenFile;
        return true;
    }
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    std::string chosenFile;  // empty: the user cancels
    std::string askedExtension;
    std::string askedFilter;
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        char previous[4096];
        ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
        oldCwd = previous;
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override {
        dialog.reset();
        (void)::chdir(oldCwd.c_str());
    }
    // Builds the window, after the test has prepared the ini.
    Zorede::CReportViewerDlg& Open() {
        dialog = std::make_unique<Zorede::CReportViewerDlg>(&shell);
        return *dialog;
    }
    template <class T>
    T* Child(const char* name) {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* Ip() { return Child<QLineEdit>("ipAddress"); }
    std::string Ini() const { return folder + "/Zorede/Zorede.ini"; }
    std::string Report(const char* name) const { return folder + "/" + name; }
    void WriteFile(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    QTemporaryDir dir;
    std::string folder;
    std::string oldCwd;
    ScriptedShell shell;
    std::unique_ptr<Zorede::CReportViewerDlg> dialog;
};

// An image with the magic and every count 0, as long as the given size.
inline std::string MinimalImage(size_t size = 130536) {
    std::string image(size, '\0');
    const char magic[] = {'\x55', '\xAA', '\x55', '\xAA'};
    image.replace(0, 4, magic, 4);
    return image;
}

}  // namespace zoredetest
