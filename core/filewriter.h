#pragma once
// The one way the programs write a file. The bytes go into a new temporary file in the target's
// folder, with a name made of the target's, the process id and a count (created exclusively,
// never through a symbolic link, the owner's alone while written), are flushed to the disk and
// then renamed over the target, so a reader sees the old file or the new one, never a part, and
// nobody else can plant, share or read the temporary file. A new target gets the mode asked
// (0600 unless told), one that exists keeps its mode.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace Ravik2 {

struct WriteOptions {
    // The mode of a file that did not exist.
    mode_t newMode = 0600;
    // An existing file keeps its owner too where that may be set (root); else it becomes ours.
    bool keepOwner = false;
    // False: a target that exists stays as it is and the write fails with EEXIST.
    bool replace = true;
    // True: the new file is locked (flock) before it takes the target's name and stays open;
    // TakeFd() hands the open, locked file over.
    bool holdLock = false;
};

class CFileWriter {
public:
    CFileWriter() = default;
    ~CFileWriter() { Discard(); }
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    // Creates the temporary file for the target. A target that is a symbolic link is written
    // through: the file it names is replaced, in that file's folder.
    bool Open(const std::string& path, const WriteOptions& options = {});
    bool Write(std::string_view bytes);
    // Flushes, closes and renames the temporary file over the target; the temporary file is
    // removed on any failure.
    bool Commit();
    // Removes the temporary file; nothing happens to the target.
    void Discard();

    // The file written (the symbolic link's target) and the temporary file while open.
    const std::string& Target() const { return m_target; }
    const std::string& TempPath() const { return m_temp; }
    // The errno of the first failure, and that failure as "cannot ... <target>: <reason>" (the
    // same for every try: the temporary file's name is never in it).
    int Error() const { return m_error; }
    const std::string& Reason() const { return m_reason; }
    // After a Commit with holdLock: the locked file, now the caller's to close; -1 otherwise.
    int TakeFd();

private:
    bool Fail(const std::string& what);

    WriteOptions m_options;
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    int m_keptFd = -1;
    int m_error = 0;
    std::string m_reason;
};

// The whole file at once; reason is set on failure ("cannot write X: No space left on device").
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& reason,
                         const WriteOptions& options = {});

// The first name of "path", "path.2", "path.3" ... that no file takes, up to "path.999".
std::string NextFreeName(const std::string& path);

}  // namespace Ravik2
