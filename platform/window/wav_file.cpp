/*
 * Builds a complete WAV image in memory, then writes it out in one go. WavBytes lays down the
 * header fields and samples in file order through PutLittle, so the bytes do not depend on the
 * machine's own byte order.
 */
#include "platform/window/wav_file.h"

#include <fstream>

namespace ormen {

namespace {

// Lowest byte first: 0x1234 in 2 bytes goes out as 34 12.
void PutLittle(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string WavBytes(std::span<const std::int16_t> samples, int sample_rate) {
  constexpr std::uint32_t kChannels = 1;
  constexpr std::uint32_t kBitsPerSample = 16;
  constexpr std::uint32_t kBlockAlign = kChannels * kBitsPerSample / 8;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * kBlockAlign);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8 bytes of tag and size: 100 samples are 200 data bytes, so
  // 236 here in a file of 244.
  PutLittle(out, 36 + data_bytes, 4);
  out += "WAVEfmt ";
  PutLittle(out, 16, 4);  // the fmt chunk's size
  PutLittle(out, 1, 2);   // PCM
  PutLittle(out, kChannels, 2);
  PutLittle(out, static_cast<std::uint32_t>(sample_rate), 4);
  PutLittle(out, static_cast<std::uint32_t>(sample_rate) * kBlockAlign, 4);  // bytes a second
  PutLittle(out, kBlockAlign, 2);
  PutLittle(out, kBitsPerSample, 2);
  out += "data";
  PutLittle(out, data_bytes, 4);
  for (const std::int16_t sample : samples) PutLittle(out, static_cast<std::uint16_t>(sample), 2);
  return out;
}

bool WriteWavFile(const std::string& path, std::span<const std::int16_t> samples, int sample_rate) {
  const std::string bytes = WavBytes(samples, sample_rate);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a failure there also shows in the result. A failed
  // open leaves the stream failed too, and the write then does nothing.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace ormen
