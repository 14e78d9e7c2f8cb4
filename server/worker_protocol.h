// What the server and a verifying worker say to each other over their
// socket: frames of a 4-byte length (little-endian) and that many bytes.
// A request is a replay to verify with the limits to verify it by; an
// answer is the verdict, and whether the worker is about to leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/verdict.h"
#include "server/verify.h"

namespace ormen::world {

// The largest frame either side reads: a replay at most kLargestReplayBytes
// and a little more for the limits; an answer is far smaller.
inline constexpr std::size_t kLargestWorkerFrame = (std::size_t{4} << 20) + 64;

struct WorkerRequest {
  VerifyLimits limits;
  std::string body;
};

struct WorkerReply {
  Verdict verdict;
  // The worker has used up most of the processor time it is given and
  // leaves after this answer; the server starts another in its place.
  bool leaving = false;
};

std::string EncodeRequest(const WorkerRequest& request);
bool DecodeRequest(std::string_view payload, WorkerRequest& request);
std::string EncodeReply(const WorkerReply& reply);
bool DecodeReply(std::string_view payload, WorkerReply& reply);

// A frame of `payload` written whole to `fd`; false when the other side is
// gone.
bool WriteFrame(int fd, std::string_view payload);
// The next frame from `fd`; false at the end of the stream, on an error or
// a frame longer than kLargestWorkerFrame.
bool ReadFrame(int fd, std::string& payload);

}  // namespace ormen::world
