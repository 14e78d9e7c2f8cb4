// The measuring process's children and the pipes they answer through.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace ormen::measure {

// Whether `program` is an executable file in a folder of $PATH.
bool OnPath(const std::string& program);

// Waits up to `timeout_ms` for `fd` to be readable; false on timeout.
bool WaitReadable(int fd, int timeout_ms);

// Reads `fd` to its end; false when `deadline_ns` (CLOCK_MONOTONIC) comes first.
bool ReadToEnd(int fd, std::int64_t deadline_ns, std::string& text);

// Ends a child: SIGTERM, then SIGKILL after five seconds.
void EndChild(pid_t pid);

}  // namespace ormen::measure
