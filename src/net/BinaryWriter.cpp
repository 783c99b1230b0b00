/*
 * Turns typed values into little-endian bytes and stores them in a shared MemoryStream. The
 * numeric calls pass through WriteLittle, which builds the bytes on the stack and hands them to
 * the stream in one WriteRaw call; byte arrays go to WriteRaw directly. The stream holds the
 * position, so Seek, or another user of the same stream, moves where the next value lands. The
 * block at the end describes the class to scripts.
 */
#include "src/net/BinaryWriter.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/reflect/ClassBuilder.h"

namespace CustomDataStruct {

BinaryWriter::BinaryWriter(std::shared_ptr<MemoryStream> stream) : stream_(std::move(stream)) {
  // Tests the member, since the parameter is empty after the move.
  if (!stream_) throw std::invalid_argument("The writer needs a stream");
}

template <typename T>
void BinaryWriter::WriteLittle(T value) {
  uint64_t bits = 0;
  // Copies the bit pattern, so a float isn't converted to an integer: 1.0f is 0x3F800000 and is
  // written as 00 00 80 3F.
  std::memcpy(&bits, &value, sizeof(T));
  uint8_t raw[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<uint8_t>(bits >> (8 * i));
  stream_->WriteRaw(raw, sizeof(T));
}

void BinaryWriter::WriteBoolean(bool value) { WriteLittle<uint8_t>(value ? 1 : 0); }
void BinaryWriter::WriteByte(uint8_t value) { WriteLittle(value); }
void BinaryWriter::WriteSByte(int8_t value) { WriteLittle(value); }
void BinaryWriter::WriteInt16(int16_t value) { WriteLittle(value); }
void BinaryWriter::WriteUInt16(uint16_t value) { WriteLittle(value); }
void BinaryWriter::WriteInt32(int32_t value) { WriteLittle(value); }
void BinaryWriter::WriteUInt32(uint32_t value) { WriteLittle(value); }
void BinaryWriter::WriteInt64(int64_t value) { WriteLittle(value); }
void BinaryWriter::WriteUInt64(uint64_t value) { WriteLittle(value); }
void BinaryWriter::WriteSingle(float value) { WriteLittle(value); }
void BinaryWriter::WriteDouble(double value) { WriteLittle(value); }

void BinaryWriter::WriteBytes(const ByteArray& bytes) {
  // No length is written, so a reader must know the count. Null and an empty array both add no
  // bytes.
  if (bytes) stream_->WriteRaw(bytes->data(), bytes->size());
}

int64_t BinaryWriter::Seek(int64_t offset, int origin) { return stream_->Seek(offset, origin); }

// Nothing is buffered here, so this only closes the stream, for its other holders too.
void BinaryWriter::Close() { stream_->Close(); }

}  // namespace CustomDataStruct

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using CustomDataStruct::BinaryWriter;
  ClassBuilder<BinaryWriter>("CustomDataStruct", "BinaryWriter")
      .Property("BaseStream", &BinaryWriter::BaseStream)
      .Method("WriteBoolean", &BinaryWriter::WriteBoolean, {"value"})
      .Method("WriteByte", &BinaryWriter::WriteByte, {"value"})
      .Method("WriteSByte", &BinaryWriter::WriteSByte, {"value"})
      .Method("WriteInt16", &BinaryWriter::WriteInt16, {"value"})
      .Method("WriteUInt16", &BinaryWriter::WriteUInt16, {"value"})
      .Method("WriteInt32", &BinaryWriter::WriteInt32, {"value"})
      .Method("WriteUInt32", &BinaryWriter::WriteUInt32, {"value"})
      .Method("WriteInt64", &BinaryWriter::WriteInt64, {"value"})
      .Method("WriteUInt64", &BinaryWriter::WriteUInt64, {"value"})
      .Method("WriteSingle", &BinaryWriter::WriteSingle, {"value"})
      .Method("WriteDouble", &BinaryWriter::WriteDouble, {"value"})
      .Method("WriteBytes", &BinaryWriter::WriteBytes, {"bytes"})
      .Method("Seek", &BinaryWriter::Seek, {"offset", "origin"})
      .Method("Flush", &BinaryWriter::Flush)
      .Method("Close", &BinaryWriter::Close);
}
