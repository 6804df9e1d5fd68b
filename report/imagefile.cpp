// Reading a local image file for the definitions report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "report/imagereport.h"

namespace Zorede {

// Only a regular file is read. The file is opened without waiting, so that a FIFO or a device
// chosen in its place is refused at once instead of holding up the window until a writer comes.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Ravik2::Trace("ReadImageFile -- cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Ravik2::Trace("ReadImageFile -- %s is not a regular file: refused", path.c_str());
        ::close(fd);
        return false;
    }
    buffer.assign(kImageBufferSize, 0);
    size_t held = 0;
    while (held < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + held, buffer.size() - held);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Ravik2::Trace("ReadImageFile -- cannot read %s: %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            return false;
        }
        held += static_cast<size_t>(n);
    }
    ::close(fd);
    buffer.resize(held);
    return true;
}

}  // namespace Zorede
