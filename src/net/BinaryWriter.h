#pragma once
// BinaryWriter: writes little-endian values into a MemoryStream at its
// position. The stream never grows, so a write past its end fails
// (std::out_of_range) and writes nothing. Closing the writer closes its stream.
#include <cstdint>
#include <memory>

#include "src/net/ByteArray.h"
#include "src/net/MemoryStream.h"

namespace CustomDataStruct {

class BinaryWriter {
 public:
  explicit BinaryWriter(std::shared_ptr<MemoryStream> stream);

  void WriteBoolean(bool value);
  void WriteByte(uint8_t value);
  void WriteSByte(int8_t value);
  void WriteInt16(int16_t value);
  void WriteUInt16(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value);
  void WriteInt64(int64_t value);
  void WriteUInt64(uint64_t value);
  void WriteSingle(float value);
  void WriteDouble(double value);
  // The whole array (nothing for null).
  void WriteBytes(const ByteArray& bytes);
  int64_t Seek(int64_t offset, int origin);
  void Flush() {}
  void Close();

  const std::shared_ptr<MemoryStream>& BaseStream() const { return stream_; }

 private:
  template <typename T>
  void WriteLittle(T value);
  std::shared_ptr<MemoryStream> stream_;
};

}  // namespace CustomDataStruct
