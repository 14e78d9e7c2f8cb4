// ormen-verify-worker: the process ormen-server verifies replays in
// (server/verify_worker.h).
#include "server/verify_worker.h"

int main(int argc, char** argv) { return ormen::world::VerifyWorkerMain(argc, argv); }
