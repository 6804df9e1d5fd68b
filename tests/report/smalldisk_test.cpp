// Both reports on a disk that is full or read-only: a report is opened only when it and its
// stylesheet are whole, the earlier report stays, and the message says which file and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakeshell.h"
#include "images.h"
#include "report/historyreport.h"
#include "report/imagereport.h"
#include "support/small_disk.h"
#include "tempdir.h"

namespace {

using testsupport::CSmallDisk;
using testsupport::RunOnSmallDisk;
using Strings = std::vector<std::string>;

// A report writer as the viewer runs it, writing into a folder.
struct Writer {
    const char* name;  // the report's file name without ".xml"
    std::function<bool(FakeShell&, const std::string&)> write;
};

bool WriteDefinitions(FakeShell& shell, const std::string& folder) {
    Zorede::CImageReport report(shell);
    auto image = NewImage();
    std::string error;
    if (!report.LoadImage(Bytes(*image), error)) return false;
    report.SetReportFolder(folder);
    return report.WriteReport(error);
}

bool WriteOneEventHistory(FakeShell& shell, const std::string& folder) {
    const uint32_t history[] = {Ravik2::kImageMagic, 1u << 1, 0x10, 0, 0};  // the magic and one event
    return WriteHistory({reinterpret_cast<const uint8_t*>(history), sizeof history}, folder, shell);
}

const Writer kWriters[] = {{"Zorede", &WriteDefinitions}, {"History", &WriteOneEventHistory}};

std::string CreateFileMessage(const std::string& path, const std::string& reason) {
    return "Error creating file\n" + path + " could not be written: " + reason;
}

TEST(ReportOnSmallDisk, StylesheetThatCannotBeWrittenFailsTheReport) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string xml = std::string(writer.name) + ".xml";
        // The size of the report, from a run on an ordinary disk.
        TempDir plain;
        FakeShell plainShell;
        ASSERT_TRUE(writer.write(plainShell, plain.path));
        const size_t pages =
            (std::filesystem::file_size(plain.File(xml)) + CSmallDisk::kPage - 1) / CSmallDisk::kPage;

        RunOnSmallDisk([&](CSmallDisk& disk) {
            const std::string& folder = disk.Folder();
            WriteAll(folder + "/" + xml, "earlier");
            // Room for the report, none left for its stylesheet.
            ASSERT_TRUE(disk.Fill(pages));
            FakeShell shell;
            EXPECT_FALSE(writer.write(shell, folder));
            EXPECT_EQ(
                shell.messages,
                Strings{CreateFileMessage(folder + "/" + writer.name + ".xsl", "No space left on device") +
                        "\nThe report was not made: it cannot be shown without its stylesheet."});
            EXPECT_TRUE(shell.opened.empty());
            EXPECT_EQ(ReadAll(folder + "/" + xml), "earlier");
            EXPECT_EQ(disk.Names(), Strings{xml});
        });
    }
}

TEST(ReportOnSmallDisk, UnwritableReportSaysWhichFileAndWhy) {
    struct Disk {
        const char* what;
        bool readOnly;
        const char* reason;
    };
    const Disk disks[] = {{"read-only", true, "Read-only file system"},
                          {"full", false, "No space left on device"}};
    for (const Writer& writer : kWriters) {
        for (const Disk& disk : disks) {
            SCOPED_TRACE(std::string(writer.name) + " on a " + disk.what + " disk");
            const std::string xml = std::string(writer.name) + ".xml";
            RunOnSmallDisk([&](CSmallDisk& small) {
                const std::string& folder = small.Folder();
                WriteAll(folder + "/" + xml, "earlier");
                ASSERT_TRUE(disk.readOnly ? small.MakeReadOnly() : small.Fill());
                FakeShell shell;
                EXPECT_FALSE(writer.write(shell, folder));
                EXPECT_EQ(shell.messages, Strings{CreateFileMessage(folder + "/" + xml, disk.reason)});
                EXPECT_TRUE(shell.opened.empty());
                EXPECT_EQ(ReadAll(folder + "/" + xml), "earlier");
                EXPECT_EQ(small.Names(), Strings{xml});
            });
        }
    }
}

}  // namespace
