/*
 * Reads fixed-size little-endian values and raw byte blocks from a shared stream, and registers
 * the reader for scripts. The numeric methods all go through one template that takes exactly the
 * bytes of its type, so each call moves on from where the last one ended and callers must read
 * fields in the order they were written.
 */
#include "src/net/BinaryReader.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/reflect/ClassBuilder.h"

namespace CustomDataStruct {

BinaryReader::BinaryReader(std::shared_ptr<MemoryStream> stream) : stream_(std::move(stream)) {
  // Tests the member, because the parameter has already been moved from.
  if (!stream_) throw std::invalid_argument("The reader needs a stream");
}

// Assembles the value by shifting, so the host's byte order does not matter: bytes 34 12 (hex)
// give 0x1234.
template <typename T>
T BinaryReader::ReadLittle() {
  uint8_t raw[sizeof(T)];
  stream_->ReadExact(raw, sizeof(T));
  uint64_t bits = 0;
  // The cast to 64 bits comes before the shift; a plain byte would be promoted to int, too narrow
  // for the upper half of an 8-byte value.
  for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(raw[i]) << (8 * i);
  T value;
  // Narrows to an integer of the same width before copying, since the first bytes of the 64-bit
  // value would be the wrong ones on a big-endian host. The copy keeps the bit pattern, so signed
  // and floating types come out right: byte FF read as int8_t is -1.
  if constexpr (sizeof(T) == 1) {
    auto b = static_cast<uint8_t>(bits);
    std::memcpy(&value, &b, 1);
  } else if constexpr (sizeof(T) == 2) {
    auto b = static_cast<uint16_t>(bits);
    std::memcpy(&value, &b, 2);
  } else if constexpr (sizeof(T) == 4) {
    auto b = static_cast<uint32_t>(bits);
    std::memcpy(&value, &b, 4);
  } else {
    std::memcpy(&value, &bits, 8);
  }
  return value;
}

// Any byte other than zero counts as true.
bool BinaryReader::ReadBoolean() { return ReadLittle<uint8_t>() != 0; }
uint8_t BinaryReader::ReadByte() { return ReadLittle<uint8_t>(); }
int8_t BinaryReader::ReadSByte() { return ReadLittle<int8_t>(); }
int16_t BinaryReader::ReadInt16() { return ReadLittle<int16_t>(); }
uint16_t BinaryReader::ReadUInt16() { return ReadLittle<uint16_t>(); }
int32_t BinaryReader::ReadInt32() { return ReadLittle<int32_t>(); }
uint32_t BinaryReader::ReadUInt32() { return ReadLittle<uint32_t>(); }
int64_t BinaryReader::ReadInt64() { return ReadLittle<int64_t>(); }
uint64_t BinaryReader::ReadUInt64() { return ReadLittle<uint64_t>(); }
float BinaryReader::ReadSingle() { return ReadLittle<float>(); }
double BinaryReader::ReadDouble() { return ReadLittle<double>(); }

ByteArray BinaryReader::ReadBytes(int count) {
  // Checked before the cast, which would turn -1 into an enormous size. A count of 0 gives an
  // empty array.
  if (count < 0) throw std::out_of_range("The byte count must not be negative");
  ByteArray out = MakeByteArray(static_cast<size_t>(count));
  stream_->ReadExact(out->data(), out->size());
  return out;
}

// Closes the shared stream itself, so everyone else holding it is affected too.
void BinaryReader::Close() { stream_->Close(); }

}  // namespace CustomDataStruct

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using CustomDataStruct::BinaryReader;
  ClassBuilder<BinaryReader>("CustomDataStruct", "BinaryReader")
      .Property("BaseStream", &BinaryReader::BaseStream)
      .Method("ReadBoolean", &BinaryReader::ReadBoolean)
      .Method("ReadByte", &BinaryReader::ReadByte)
      .Method("ReadSByte", &BinaryReader::ReadSByte)
      .Method("ReadInt16", &BinaryReader::ReadInt16)
      .Method("ReadUInt16", &BinaryReader::ReadUInt16)
      .Method("ReadInt32", &BinaryReader::ReadInt32)
      .Method("ReadUInt32", &BinaryReader::ReadUInt32)
      .Method("ReadInt64", &BinaryReader::ReadInt64)
      .Method("ReadUInt64", &BinaryReader::ReadUInt64)
      .Method("ReadSingle", &BinaryReader::ReadSingle)
      .Method("ReadDouble", &BinaryReader::ReadDouble)
      .Method("ReadBytes", &BinaryReader::ReadBytes, {"count"})
      .Method("Close", &BinaryReader::Close);
}
