/*
 * Turns requests and replies into byte strings and back, and carries such strings over a socket as
 * length-prefixed frames. One side encodes a message and hands it to WriteFrame; the other gets it
 * from ReadFrame and decodes it. Fields have no tags, so an encoder and its decoder must list the
 * same fields in the same order and widths. The decoders fill the caller's struct as they go, so
 * after a false return it may be partly overwritten.
 */
#include "server/worker_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ormen::world {

namespace {

constexpr std::uint8_t kVerifyRequest = 1;
// Checked before DecodeReply sizes its list, so a 4-byte count from the wire cannot make it
// allocate billions of strings.
constexpr std::size_t kMostReasons = 64;

class Writer {
 public:
  // Lowest byte first, and bits above `bytes` bytes are dropped: 0x0102 in 2 bytes goes out as 02
  // 01.
  void Integer(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out_ += static_cast<char>((value >> (8 * i)) & 0xff);
  }
  void Bytes(std::string_view bytes) {
    Integer(bytes.size(), 4);
    out_.append(bytes);
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Consumes its input from the front. It holds only a view, so the payload must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool Integer(std::uint64_t& value, int bytes) {
    if (in_.size() < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= std::uint64_t{static_cast<unsigned char>(in_[static_cast<std::size_t>(i)])}
               << (8 * i);
    in_.remove_prefix(static_cast<std::size_t>(bytes));
    return true;
  }
  template <typename Number>
  bool Signed(Number& value, int bytes) {
    std::uint64_t raw = 0;
    if (!Integer(raw, bytes)) return false;
    // Sign-extend from `bytes` bytes.
    const int shift = 64 - 8 * bytes;
    // The value's top bit is moved to bit 63 and the signed shift back copies it down: FE FF reads
    // as 0xFFFE, is shifted by 48 and comes back as -2.
    value = static_cast<Number>(static_cast<std::int64_t>(raw << shift) >> shift);
    return true;
  }
  bool Bytes(std::string& bytes) {
    std::uint64_t size = 0;
    // The size is compared with what is left, as substr would otherwise quietly return a shorter
    // string.
    if (!Integer(size, 4) || size > in_.size()) return false;
    bytes.assign(in_.substr(0, size));
    in_.remove_prefix(size);
    return true;
  }
  bool Done() const { return in_.empty(); }

 private:
  std::string_view in_;
};

}  // namespace

std::string EncodeRequest(const WorkerRequest& request) {
  Writer writer;
  writer.Integer(kVerifyRequest, 1);
  writer.Integer(static_cast<std::uint64_t>(request.limits.longest_game_frames), 8);
  writer.Bytes(request.body);
  return writer.Take();
}

bool DecodeRequest(std::string_view payload, WorkerRequest& request) {
  Reader reader(payload);
  std::uint64_t kind = 0;
  if (!reader.Integer(kind, 1) || kind != kVerifyRequest) return false;
  return reader.Signed(request.limits.longest_game_frames, 8) && reader.Bytes(request.body) &&
         reader.Done();
}

std::string EncodeReply(const WorkerReply& reply) {
  const Verdict& verdict = reply.verdict;
  Writer writer;
  writer.Integer(static_cast<std::uint64_t>(verdict.kind), 1);
  writer.Integer(reply.leaving ? 1 : 0, 1);
  // Going through uint16_t keeps the two's complement bits, so -1 travels as FF FF and Signed
  // restores it.
  writer.Integer(static_cast<std::uint16_t>(verdict.difficulty), 2);
  writer.Integer(static_cast<std::uint16_t>(verdict.score), 2);
  writer.Integer(static_cast<std::uint16_t>(verdict.stage), 2);
  writer.Integer(static_cast<std::uint64_t>(verdict.frames), 8);
  writer.Bytes(verdict.language);
  writer.Bytes(verdict.game_hash);
  writer.Bytes(verdict.name);
  writer.Integer(verdict.reasons.size(), 4);
  for (const std::string& reason : verdict.reasons) writer.Bytes(reason);
  return writer.Take();
}

bool DecodeReply(std::string_view payload, WorkerReply& reply) {
  Reader reader(payload);
  Verdict& verdict = reply.verdict;
  std::uint64_t kind = 0;
  std::uint64_t leaving = 0;
  std::uint64_t reasons = 0;
  // The kind is range-checked before its cast to the enum; a kind numbered above kNotVerified is
  // refused until this bound is raised.
  if (!reader.Integer(kind, 1) || kind > static_cast<std::uint64_t>(VerdictKind::kNotVerified) ||
      !reader.Integer(leaving, 1) || leaving > 1 || !reader.Signed(verdict.difficulty, 2) ||
      !reader.Signed(verdict.score, 2) || !reader.Signed(verdict.stage, 2) ||
      !reader.Signed(verdict.frames, 8) || !reader.Bytes(verdict.language) ||
      !reader.Bytes(verdict.game_hash) || !reader.Bytes(verdict.name) ||
      !reader.Integer(reasons, 4) || reasons > kMostReasons)
    return false;
  verdict.kind = static_cast<VerdictKind>(kind);
  reply.leaving = leaving == 1;
  verdict.reasons.assign(reasons, {});
  for (std::string& reason : verdict.reasons)
    if (!reader.Bytes(reason)) return false;
  // Bytes left over mean the two sides disagree on the layout, so they fail the decoding.
  return reader.Done();
}

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  // send may take only part of the bytes, so the loop goes on from where it stopped.
  while (size > 0) {
    // A peer gone is a false return here, never a SIGPIPE.
    const ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ReadAll(int fd, char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    // 0 is the end of the stream, which fails even part-way through a frame.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

bool WriteFrame(int fd, std::string_view payload) {
  // Refused before the length is sent, so the stream still stands at a frame boundary.
  if (payload.size() > kLargestWorkerFrame) return false;
  char length[4];
  for (int i = 0; i < 4; ++i) length[i] = static_cast<char>((payload.size() >> (8 * i)) & 0xff);
  return WriteAll(fd, length, sizeof length) && WriteAll(fd, payload.data(), payload.size());
}

bool ReadFrame(int fd, std::string& payload) {
  unsigned char length[4];
  if (!ReadAll(fd, reinterpret_cast<char*>(length), sizeof length)) return false;
  std::size_t size = 0;
  // The bytes are unsigned so that those from 0x80 up are not sign-extended; 2C 01 00 00 gives 44
  // + 256 = 300.
  for (int i = 0; i < 4; ++i) size |= std::size_t{length[i]} << (8 * i);
  // Checked before the resize. The payload stays unread, so the next read would not start at a
  // frame.
  if (size > kLargestWorkerFrame) return false;
  payload.resize(size);
  return ReadAll(fd, payload.data(), size);
}

}  // namespace ormen::world
