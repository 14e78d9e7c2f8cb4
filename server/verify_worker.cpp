/*
 * Runs the worker process: shuts it in, then answers verify requests until there is a reason to
 * leave. VerifyWorkerMain reads the arguments, EnterWorkerSandbox loads the digest code, closes
 * descriptors, sets limits and loads the filter, and ServeVerifyRequests loops over frames. The
 * order matters, for each step takes away something an earlier one needs. After the filter is
 * loaded the process must end through EndWorker, not by returning from main.
 */
#include "server/verify_worker.h"

#include <linux/audit.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "server/verify.h"
#include "server/worker_protocol.h"

namespace ormen::world {

namespace {

// Sets the soft and the hard limit alike, so that an unprivileged process cannot raise it again.
bool Limit(int resource, std::uint64_t value, const char* name, std::string& error) {
  const rlimit limit{value, value};
  if (setrlimit(resource, &limit) == 0) return true;
  error = std::string("cannot set ") + name + ": " + std::strerror(errno);
  return false;
}

// The filter: what verifying a replay was found to call (strace of a worker
// verifying every fixture), each as narrow as it goes. Reading and writing
// only on the socket; memory only without execution; nothing that opens,
// creates or names a file or a socket, starts a process or signals one.
bool LoadFilter(int socket, std::string& error) {
  // A call that matches no rule below kills the whole process, not just the thread.
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) {
    error = "cannot make the seccomp filter";
    return false;
  }
  const auto fd_is_socket = SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(socket));
  // Argument 2 is the protection in both mmap and mprotect: the rule matches only when its
  // PROT_EXEC bit is 0.
  const auto no_exec = SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0);
  int failed = 0;
  // The results are gathered with |=, so one test before loading catches any rule that could not
  // be added.
  const auto allow = [&](int call) { failed |= seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0); };
  const auto allow_if = [&](int call, scmp_arg_cmp compare) {
    failed |= seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, compare);
  };
  allow_if(SCMP_SYS(read), fd_is_socket);
  if (kWorkerAddressSpaceLimited) allow_if(SCMP_SYS(write), fd_is_socket);
  allow_if(SCMP_SYS(sendto), fd_is_socket);
  allow_if(SCMP_SYS(mmap), no_exec);
  allow_if(SCMP_SYS(mprotect), no_exec);
  allow(SCMP_SYS(munmap));
  allow(SCMP_SYS(mremap));
  allow(SCMP_SYS(madvise));
  allow(SCMP_SYS(brk));
  allow(SCMP_SYS(futex));
  allow(SCMP_SYS(rt_sigreturn));
  allow(SCMP_SYS(clock_gettime));
  allow(SCMP_SYS(exit));
  allow(SCMP_SYS(exit_group));
  if (!kWorkerAddressSpaceLimited) {
    // AddressSanitizer's runtime probes memory through a pipe of its own
    // and sets up signal stacks: let it, in its builds only.
    allow(SCMP_SYS(pipe2));
    allow(SCMP_SYS(write));
    allow(SCMP_SYS(close));
    allow(SCMP_SYS(sigaltstack));
  }
  if (failed != 0 || seccomp_load(filter) != 0) {
    seccomp_release(filter);
    error = "cannot load the seccomp filter";
    return false;
  }
  seccomp_release(filter);
  return true;
}

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The whole text must be a number that fits: "", "12x" and "-1" are refused.
bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return status == std::errc() && end == text.data() + text.size();
}

}  // namespace

void EndWorker(int status) {
  syscall(SYS_exit_group, status);
  _exit(status);  // not reached
}

bool EnterWorkerSandbox(int socket, const WorkerLimits& limits, std::string& error) {
  // Whatever the server left open (it opens its own with close-on-exec, but
  // a library may not) is closed before anything is read.
  if (!PrepareVerifying()) {
    error = "cannot load OpenSSL's SHA-256";
    return false;
  }
  // Descriptors 0 to 2 stay open, and an error in the setup is still printed on stderr.
  if (socket < 3) {
    error = "the socket must be descriptor 3 or above";
    return false;
  }
  // Closes on both sides of the socket: for 7, 8 and up and then 3 to 6. For 3 there is nothing
  // between, and the second call is skipped.
  if (syscall(SYS_close_range, socket + 1, ~0U, 0) != 0 ||
      (socket > 3 && syscall(SYS_close_range, 3, socket - 1, 0) != 0)) {
    error = std::string("cannot close the descriptors: ") + std::strerror(errno);
    return false;
  }
  // RLIMIT_NOFILE is one above the highest number allowed, so socket + 1 leaves no room for a
  // descriptor above the socket. The AddressSanitizer build gets two more, for the ends of its
  // pipe.
  if ((kWorkerAddressSpaceLimited &&
       !Limit(RLIMIT_AS, limits.address_space_bytes, "RLIMIT_AS", error)) ||
      !Limit(RLIMIT_CPU, limits.cpu_seconds, "RLIMIT_CPU", error) ||
      !Limit(RLIMIT_NOFILE,
             static_cast<std::uint64_t>(socket) + (kWorkerAddressSpaceLimited ? 1 : 3),
             "RLIMIT_NOFILE", error) ||
      !Limit(RLIMIT_FSIZE, 0, "RLIMIT_FSIZE", error) ||
      !Limit(RLIMIT_NPROC, 0, "RLIMIT_NPROC", error) ||
      !Limit(RLIMIT_CORE, 0, "RLIMIT_CORE", error))
    return false;
  // Without this the kernel lets only a privileged process load a seccomp filter.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    error = std::string("cannot forbid new privileges: ") + std::strerror(errno);
    return false;
  }
  // Comes last, because the filter allows none of the calls that close descriptors and set limits.
  return LoadFilter(socket, error);
}

int ServeVerifyRequests(int socket, const WorkerLimits& limits) {
  std::string payload;
  WorkerRequest request;
  while (ReadFrame(socket, payload)) {
    // A frame that does not decode ends the worker, since nothing after it on the stream can be
    // relied on.
    if (!DecodeRequest(payload, request)) return 2;
    WorkerReply reply;
    try {
      reply.verdict = VerifySubmission(request.body, request.limits);
    } catch (const std::bad_alloc&) {
      // Running out of memory is a refusal of this replay, not the end of the worker; the verdict
      // is cleared before it is filled in.
      reply.verdict = {};
      reply.verdict.kind = VerdictKind::kRefused;
      reply.verdict.reasons = {"the replay needs more memory than a check is given"};
    }
    // With 600 seconds allowed, the first answer after more than 300 have been used says that the
    // worker leaves. The other half is room for that last job before RLIMIT_CPU strikes.
    reply.leaving = ProcessorSeconds() > static_cast<double>(limits.cpu_seconds) / 2;
    if (!WriteFrame(socket, EncodeReply(reply)) || reply.leaving) return 0;
  }
  return 0;
}

int VerifyWorkerMain(int argc, char** argv) {
  std::uint64_t socket = 0;
  WorkerLimits limits;
  // The bound on the socket also keeps the later casts to int in range.
  if (argc != 4 || !ParseNumber(argv[1], socket) || socket > 1024 ||
      !ParseNumber(argv[2], limits.address_space_bytes) ||
      !ParseNumber(argv[3], limits.cpu_seconds)) {
    std::fputs(
        "ormen-verify-worker: started by ormen-server only, as "
        "ormen-verify-worker FD ADDRESS_SPACE_BYTES CPU_SECONDS\n",
        stderr);
    return 2;
  }
  std::string error;
  if (!EnterWorkerSandbox(static_cast<int>(socket), limits, error)) {
    std::fprintf(stderr, "ormen-verify-worker: %s\n", error.c_str());
    return 1;
  }
  EndWorker(ServeVerifyRequests(static_cast<int>(socket), limits));
}

}  // namespace ormen::world
