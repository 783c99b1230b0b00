#pragma once
// BinaryReader: reads little-endian values from a MemoryStream at its
// position. Reading past the end fails (std::out_of_range) and leaves the
// position where it was. Closing the reader closes its stream.
#include <cstdint>
#include <memory>

#include "src/net/ByteArray.h"
#include "src/net/MemoryStream.h"

namespace CustomDataStruct {

class BinaryReader {
 public:
  explicit BinaryReader(std::shared_ptr<MemoryStream> stream);

  bool ReadBoolean();
  uint8_t ReadByte();
  int8_t ReadSByte();
  int16_t ReadInt16();
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  int64_t ReadInt64();
  uint64_t ReadUInt64();
  float ReadSingle();
  double ReadDouble();
  // A new array of exactly `count` bytes.
  ByteArray ReadBytes(int count);
  void Close();

  const std::shared_ptr<MemoryStream>& BaseStream() const { return stream_; }

 private:
  template <typename T>
  T ReadLittle();
  std::shared_ptr<MemoryStream> stream_;
};

}  // namespace CustomDataStruct
