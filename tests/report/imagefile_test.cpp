// Reading a local image file: a regular file (also through a link) is read up to the buffer's
// size; anything else (a FIFO, a device, a folder) is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fifoguard.h"
#include "report/imagereport.h"
#include "tempdir.h"

namespace {

TEST(ImageFile, OnlyARegularFileIsRead) {
    TempDir dir;
    WriteAll(dir.File("image.bin"), std::string(200000, '\x5A'));
    std::filesystem::create_symlink(dir.File("image.bin"), dir.File("link.bin"));
    std::filesystem::create_directory(dir.File("folder.bin"));
    ASSERT_EQ(::mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool read;
    };
    const Case cases[] = {
        {dir.File("image.bin"), true},   {dir.File("link.bin"), true}, {dir.File("fifo.bin"), false},
        {dir.File("folder.bin"), false}, {"/dev/null", false},         {dir.File("missing.bin"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> buffer;
        bool read = true;
        EXPECT_TRUE(ReturnsWithoutAWriter(c.path, [&] { read = Zorede::ReadImageFile(c.path, buffer); }))
            << "the read waited for a writer";
        EXPECT_EQ(read, c.read);
        if (c.read) {
            EXPECT_EQ(buffer, std::vector<uint8_t>(Zorede::kImageBufferSize, 0x5A));
        }
    }
}

}  // namespace
