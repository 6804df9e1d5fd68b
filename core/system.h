#pragma once
// The host and the process: the host name, error and exception texts, a random port.
#include <cstddef>
#include <exception>
#include <string>

namespace Ravik2 {

// The local host's official name; false when an argument is missing, the name cannot be read
// or it does not fit (errno is then ERANGE).
bool GetLocalHostName(char* buffer, size_t size);
// The system's message for the calling thread's last error (errno).
std::string GetLastErrorText();
// The exception's message, at most 254 characters.
std::string GetExceptionMessage(const std::exception& exception);
// A port from 49152 to 65535.
unsigned RandomPort();

}  // namespace Ravik2
