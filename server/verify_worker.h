// A verifying worker: a process of its own that verifies the replays the
// server sends it over a socket, one after another, shut in before it reads
// the first: little memory, limited processor time, no new files and, by a
// seccomp filter, no system call but reading and writing its socket and
// managing its memory. A replay that crashes the game's code, or makes it
// run away, takes down only the worker.
#pragma once

#include <cstdint>
#include <string>

namespace ormen::world {

struct WorkerLimits {
  std::uint64_t address_space_bytes = std::uint64_t{512} << 20;  // RLIMIT_AS
  // RLIMIT_CPU over the worker's life: it leaves after using half of it,
  // and the server starts a new one.
  std::uint64_t cpu_seconds = 600;
};

// Whether the worker's address space is limited: not in a build with
// AddressSanitizer, whose shadow memory alone takes terabytes of it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kWorkerAddressSpaceLimited = false;
#else
inline constexpr bool kWorkerAddressSpaceLimited = true;
#endif

// The worker's file descriptor of its socket, as the server starts it.
inline constexpr int kWorkerSocket = 3;

// Shuts the process in: every descriptor but 0 to 2 and `socket` closed,
// the limits set, no new privileges, then the seccomp filter (any other
// system call kills the process). False with a one-line `error` when a
// step before the filter fails.
bool EnterWorkerSandbox(int socket, const WorkerLimits& limits, std::string& error);

// Serves requests on `socket` until the server closes it, or the worker has
// used half its processor time: 0. A frame it cannot read: 2.
int ServeVerifyRequests(int socket, const WorkerLimits& limits);

// Ends the process at once with `status` (exit_group): nothing is left to
// flush, and what a library or a sanitizer's runtime does at exit may be a
// call the filter forbids.
[[noreturn]] void EndWorker(int status);

// The worker program's main: `ormen-verify-worker FD ADDRESS_SPACE_BYTES
// CPU_SECONDS`, as the pool starts it (WorkerArguments).
int VerifyWorkerMain(int argc, char** argv);

}  // namespace ormen::world
