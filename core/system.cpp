#include "core/system.h"

#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Ravik2 {

bool GetLocalHostName(char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    std::string name = host;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &info) == 0) {
        if (info && info->ai_canonname) name = info->ai_canonname;
        freeaddrinfo(info);
    }
    if (name.size() + 1 > size) {
        errno = ERANGE;
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

std::string GetLastErrorText() {
    return std::strerror(errno);
}

std::string GetExceptionMessage(const std::exception& exception) {
    std::string message = exception.what();
    if (message.size() > 254) message.resize(254);
    return message;
}

unsigned RandomPort() {
    unsigned r = static_cast<unsigned>(std::rand()) & 0x7FFF;
    return 49152 + r * 16384 / 32768;
}

}  // namespace Ravik2
