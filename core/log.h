#pragma once
// The application log: one text file written by the free trace functions from any thread.
// Each write opens the file, appends and closes it. At the first write and whenever the live
// file has reached the size limit, the live file moves into a numbered series of older files
// (LP001.log the oldest) and a new live file begins with a header.
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

class CAppLog {
public:
    CAppLog();
    virtual ~CAppLog();
    CAppLog(const CAppLog&) = delete;
    CAppLog& operator=(const CAppLog&) = delete;

    // The live file's name: the name pattern without its "%s".
    virtual std::string GetCurrentFileName();
    // The file name with "%s" before the extension, where the number of a rotated file goes.
    virtual std::string GetFileNamePattern();
    // Names the live file and the number of files kept (the live one included); a silenced log
    // writes again.
    virtual void Open(const std::string& name, int files);
    // Nothing more is written (until the next Open): a program that refuses to start (another
    // one runs on its store) leaves the files of the running one as they are, unrotated.
    void Silence();
    // Rotates the live file away and begins a new one with the header.
    virtual bool Start();
    // Writes "[0x<thread id>] <time> <text>".
    virtual bool WriteLine(const std::string& text);
    virtual bool ShouldWrite(int value);
    virtual bool IsReady();
    virtual void SetTimeFormat(const std::string& format);
    virtual std::string GetTimeFormat();
    // The asctime form of the local time t (now when t is 0) without its newline:
    // "Wed Dec 09 07:58:32 2026".
    virtual std::string FormatTime(std::time_t t);
    virtual bool SetTag(const std::string& tag);
    virtual std::string GetHeader();
    // Names the program the header speaks of: its title line ("Vava Programmer application") and
    // the name before the version ("VavaProgrammer"). Empty texts give these defaults back.
    void SetProgramName(const std::string& title, const std::string& name);
    virtual bool CanRotate();
    // Appends one text to the live file; an empty text touches nothing.
    virtual bool WriteRaw(const std::string& text);
    virtual void SetMaxSize(int size);
    virtual int GetMaxSize();
    virtual uint32_t GetExtraValue();

    bool EnsureOpen();
    // Moves the live file to the next free number and returns the live file's name.
    std::string Rotate(const std::string& pattern, int files, int digits);
    void CloseFile();
    // The drive and directory of a path, always ending in a separator.
    static std::string GetDirectory(const std::string& path);
    // The path with its extension replaced ("." added in front of the extension when missing).
    static std::string ChangeExtension(const std::string& path, const std::string& extension);

private:
    std::string MakeDirectoryFor(const std::string& name);

    bool m_threadIdPrefix = true;
    std::recursive_mutex m_mutex;
    std::time_t m_startTime;
    std::FILE* m_file = nullptr;
    bool m_started = false;
    bool m_silent = false;
    int m_keptFiles = 5;
    int m_maxSize = 100000;
    std::string m_timeFormat;
    std::string m_tag;
    bool m_tagFlag = true;
    std::string m_fileName;
    std::string m_programTitle;
    std::string m_programName;
    uint32_t m_extraValue = 0;
};

// The program's one log.
CAppLog& AppLog();

namespace Ravik2 {

// printf-style; writes one line, prefixed with the local time "[%d:%d:%d.%d] ", to the log file
// and the debugger output. Messages are cut to 499 characters.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The parts of a trace line: "H:M:S.ms" of the local time, none of them zero-padded; and the
// message formatted into a 500-byte buffer (at most 499 characters). Traces about one store
// record (core/trace.h) build their lines from them.
std::string TimeOfDay();
std::string FormatMessage(const char* format, va_list args);

}  // namespace Ravik2
