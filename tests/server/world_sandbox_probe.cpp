// A test's worker: shut in as ormen-verify-worker is (EnterWorkerSandbox),
// it says so on its socket, then does what its argument names, which a
// verifying worker never does. Built for world_worker_pool_test only; the
// server never starts it.
//
//   world_sandbox_probe FD open|socket|exec|memory|nothing
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "server/verify_worker.h"
#include "server/worker_protocol.h"

namespace {

int Probe(int socket, const std::string& what) {
  ormen::world::WorkerLimits limits;
  limits.address_space_bytes = std::uint64_t{256} << 20;
  std::string error;
  if (!ormen::world::EnterWorkerSandbox(socket, limits, error)) return 1;
  if (!ormen::world::WriteFrame(socket, "shut in")) return 1;
  if (what == "open") return open("/etc/hostname", O_RDONLY) >= 0 ? 10 : 11;
  if (what == "create") return open("probe-file", O_WRONLY | O_CREAT, 0600) >= 0 ? 10 : 11;
  if (what == "socket") return ::socket(AF_INET, SOCK_STREAM, 0) >= 0 ? 10 : 11;
  if (what == "exec") {
    char* arguments[] = {const_cast<char*>("/bin/true"), nullptr};
    execv("/bin/true", arguments);
    return 11;
  }
  if (what == "fork") return fork() >= 0 ? 10 : 11;
  if (what == "memory") {
    // More than the address space it is given: refused, not granted.
    try {
      std::vector<char> block(std::size_t{512} << 20, 1);
      return block[block.size() / 2] == 1 ? 10 : 11;
    } catch (const std::bad_alloc&) {
      return 3;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Ended as the worker ends, with nothing run at exit.
  ormen::world::EndWorker(Probe(std::atoi(argv[1]), argv[2]));
}
