#include "badges/sheetreader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "badges/sheetframes.h"
#include "badges/sheetstatements.h"
#include "core/cp1252.h"
#include "core/numbers.h"

extern char** environ;

namespace Badges::Sheet {

namespace {

// The most output a sheet of the largest range can reasonably need; more is taken as malformed.
constexpr size_t kMaxOutputBytes = size_t{512} << 20;

struct Output {
    std::string bytes;
    int status = 0;
    bool timedOut = false;
    bool tooLong = false;
};

// Starts the reader. A start that fails for want of a process slot or memory is tried again a
// few times (for about two and a half seconds in all): on a busy machine such a shortage soon
// passes.
int Spawn(pid_t& pid, const std::string& program, const posix_spawn_file_actions_t& actions, char** argv) {
    auto pause = std::chrono::milliseconds(20);
    for (int attempt = 0;; ++attempt) {
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        if ((spawned != EAGAIN && spawned != ENOMEM) || attempt == 7) return spawned;
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

// Limits the reader's processor time: past the soft limit the kernel ends it with SIGXCPU, past
// the hard one (a second later) with SIGKILL.
void LimitProcessorTime(pid_t pid, std::chrono::milliseconds limit) {
    const auto seconds = static_cast<rlim_t>(std::max<long long>(1, (limit.count() + 999) / 1000));
    const rlimit cpu{seconds, seconds + 1};
    ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
}

// Reads the child's output until it closes its end, the deadline passes or the output grows
// too long; then reaps the child (killing it unless it ended by itself).
void Collect(pid_t pid, int fd, std::chrono::milliseconds timeout, Output& out) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            out.timedOut = true;
            break;
        }
        pollfd item{fd, POLLIN, 0};
        const int ready = ::poll(&item, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        if (out.bytes.size() + static_cast<size_t>(n) > kMaxOutputBytes) {
            out.tooLong = true;
            break;
        }
        out.bytes.append(buffer, static_cast<size_t>(n));
    }
    if (out.timedOut || out.tooLong) ::kill(pid, SIGKILL);
    while (::waitpid(pid, &out.status, 0) < 0 && errno == EINTR) {
    }
}

bool Run(const std::string& program, const std::string& path, const std::string& sheet,
         const ReaderOptions& options, Output& out, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("The workbook reader cannot be started: ") + std::strerror(errno) + "\n";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string arg0 = program, arg1 = path, arg2 = sheet;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    pid_t pid = 0;
    const int spawned = Spawn(pid, program, actions, argv);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        error = "The workbook reader " + program + " cannot be started: " + std::strerror(spawned) + "\n";
        return false;
    }
    LimitProcessorTime(pid, options.timeout);
    Collect(pid, fds[0], options.wait, out);
    ::close(fds[0]);
    return true;
}

// A cursor over the framed output.
struct Frames {
    const std::string& text;
    size_t at = 0;

    bool Literal(const char* expected) {
        const size_t n = std::strlen(expected);
        if (text.compare(at, n, expected) != 0) return false;
        at += n;
        return true;
    }
    // A decimal number of at most ten digits ended by the given character.
    bool Number(unsigned long max, char end, unsigned long& value) {
        const size_t length = std::string_view(text).substr(at, 11).find(end);
        uint64_t number = 0;
        if (length == std::string_view::npos ||
            Ravik2::ParseDecimal(std::string_view(text).substr(at, length), 0, max, number, {}) !=
                Ravik2::ParseError::None)
            return false;
        value = static_cast<unsigned long>(number);
        at += length + 1;
        return true;
    }
    bool Word(std::string& word) {
        const size_t blank = text.find(' ', at);
        if (blank == std::string::npos || blank - at > 16) return false;
        word = text.substr(at, blank - at);
        at = blank + 1;
        return true;
    }
    bool Cell(std::string& cell) {
        unsigned long length = 0;
        if (!Number(kMaxCellBytes, ':', length) || text.size() - at < length) return false;
        cell = text.substr(at, length);
        at += length;
        return true;
    }
};

std::string ErrorText(const std::string& kind, unsigned long code) {
    const std::string number = " (libfreexl error -" + std::to_string(code) + ")\n";
    if (kind == "encrypted") return "The workbook is encrypted; its cells cannot be read\n";
    if (kind == "missing") return "The workbook does not exist\n";
    if (kind == "notfile") return "The workbook is no regular file\n";
    if (kind == "unreadable")
        return "The workbook cannot be opened: " + std::string(std::strerror(static_cast<int>(code))) + "\n";
    if (kind == "open") return "The file is not a readable .xls workbook" + number;
    return "The workbook is damaged: its " + kind + " cannot be read" + number;
}

// Turns one cell of UTF-8 into Windows-1252; a character the code page cannot hold fails.
bool Cell1252(const std::string& utf8, std::string& cell) {
    cell.clear();
    return Ravik2::Utf8ToCp1252(utf8, cell);
}

// The error frame that stands in place of an answer or of the end of the cells, when there.
bool ErrorFrame(Frames& frames, std::string& kind, unsigned long& code) {
    const size_t at = frames.at;
    if (frames.Literal("ERROR ") && frames.Word(kind) && frames.Number(1000, '\n', code) &&
        frames.at == frames.text.size())
        return true;
    frames.at = at;
    return false;
}

ReadResult Malformed(std::string& error) {
    error = "The workbook reader gave malformed output\n";
    return ReadResult::kFailed;
}

// One cell frame into the table; false when it is malformed or not after the cell before it
// (index: the row-major place of the cell before, then of this one).
bool ReadCellFrame(Frames& frames, unsigned long rows, unsigned long columns, unsigned long& index,
                   std::string& utf8, unsigned long& r, unsigned long& c) {
    const bool first = index == ULONG_MAX;
    if (!frames.Number(kMaxSheetRows, ' ', r) || !frames.Number(kMaxSheetColumns, ' ', c) || r >= rows ||
        c >= columns || !frames.Cell(utf8) || utf8.empty())
        return false;
    if (!first && r * columns + c <= index) return false;
    index = r * columns + c;
    return true;
}

// The cells that hold something, in row-major order. Row 1 gives the names of every column ("F"
// and its number where blank); a data row holds its cells up to its last one that holds
// something, a blank (" ") standing for each empty one before it.
ReadResult ParseSheet(Frames& frames, SheetTable& table, std::string& error) {
    unsigned long rows = 0, columns = 0;
    if (!frames.Number(kMaxSheetRows, ' ', rows) || !frames.Number(kMaxSheetColumns, '\n', columns))
        return Malformed(error);
    if (rows > 1) table.rows.resize(rows - 1);
    if (rows > 0) table.names.resize(columns);
    std::string utf8, kind;
    unsigned long index = ULONG_MAX, r = 0, c = 0, code = 0;
    while (!frames.Literal("END\n")) {
        if (ErrorFrame(frames, kind, code)) {
            error = ErrorText(kind, code);
            return ReadResult::kFailed;
        }
        if (!ReadCellFrame(frames, rows, columns, index, utf8, r, c)) return Malformed(error);
        std::vector<std::string>& row = r == 0 ? table.names : table.rows[r - 1];
        if (row.size() <= c) row.resize(c + 1, " ");
        if (!Cell1252(utf8, row[c])) {
            error = "Error reading row\n";
            return ReadResult::kFailed;
        }
    }
    if (frames.at != frames.text.size()) return Malformed(error);
    for (unsigned long i = 0; i < table.names.size(); ++i)
        if (table.names[i].empty()) {
            table.names[i].assign(1, 'F');
            table.names[i] += std::to_string(i + 1);
        }
    return ReadResult::kRead;
}

ReadResult Parse(const std::string& text, SheetTable& table, std::string& error) {
    Frames frames{text};
    std::string kind;
    unsigned long code = 0;
    if (frames.Literal(kFrameMagic) && frames.Literal("ERROR ") && frames.Word(kind) &&
        frames.Number(1000, '\n', code) && frames.at == text.size()) {
        if (kind == "nosheet") return ReadResult::kMissing;
        error = ErrorText(kind, code);
        return ReadResult::kFailed;
    }
    frames.at = 0;
    if (frames.Literal(kFrameMagic) && frames.Literal("SHEET ")) return ParseSheet(frames, table, error);
    error = "The workbook reader gave malformed output\n";
    return ReadResult::kFailed;
}

std::string EndText(const Output& out, const ReaderOptions& options) {
    if (out.timedOut)
        return "The workbook reader gave no answer within " + std::to_string(options.wait.count()) + " ms\n";
    if (out.tooLong) return "The workbook reader gave more output than a sheet can hold\n";
    if (WIFSIGNALED(out.status) && WTERMSIG(out.status) == SIGXCPU)
        return "The workbook reader used up its " + std::to_string(options.timeout.count()) +
               " ms of processor time\n";
    if (WIFSIGNALED(out.status))
        return "The workbook reader stopped on signal " + std::to_string(WTERMSIG(out.status)) +
               " (the file is damaged)\n";
    if (WIFEXITED(out.status) && WEXITSTATUS(out.status) != 0)
        return "The workbook reader failed with exit code " + std::to_string(WEXITSTATUS(out.status)) + "\n";
    return {};
}

}  // namespace

ReadResult ParseReaderOutput(const std::string& output, SheetTable& table, std::string& error) {
    return Parse(output, table, error);
}

std::string DefaultReaderProgram() {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        const std::string self(exe, static_cast<size_t>(n));
        const std::string beside = self.substr(0, self.rfind('/') + 1) + "corvel-xlsread";
        if (::access(beside.c_str(), X_OK) == 0) return beside;
    }
    return CORVEL_XLSREAD_BUILD_PATH;
}

ReadResult ReadSheet(const std::string& path, const std::string& sheet, const ReaderOptions& options,
                     SheetTable& table, std::string& error) {
    table = SheetTable{};
    const std::string program = options.program.empty() ? DefaultReaderProgram() : options.program;
    Output out;
    if (!Run(program, path, Ravik2::Cp1252ToUtf8(sheet), options, out, error)) return ReadResult::kFailed;
    error = EndText(out, options);
    ReadResult result = error.empty() ? Parse(out.bytes, table, error) : ReadResult::kFailed;
    if (result != ReadResult::kRead) table = SheetTable{};
    return result;
}

}  // namespace Badges::Sheet
