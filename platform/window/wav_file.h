// Sound saved as a WAV file: 16-bit mono PCM behind a RIFF header.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ormen {

// The file's bytes: the 44-byte RIFF/WAVE header (fmt chunk of PCM, one
// channel, 16 bits, `sample_rate`) and the samples, little-endian.
std::string WavBytes(std::span<const std::int16_t> samples, int sample_rate);

// Writes WavBytes to `path`; false when it cannot be written.
bool WriteWavFile(const std::string& path, std::span<const std::int16_t> samples, int sample_rate);

}  // namespace ormen
