#pragma once
// MemoryStream: a seekable stream over the whole of one fixed byte array. It
// never grows (a write past the array's end fails), it can always be written,
// and GetBuffer() exposes the array itself. StreamBuffer creates one over its
// buffer; BinaryReader and BinaryWriter read and write through it.
//
// Errors (std::out_of_range / std::logic_error with a clear text): a negative
// position, an offset or count outside an argument array, a write past the
// end, any use after Close(). Not thread-safe: one user at a time.
#include <cstddef>
#include <cstdint>

#include "src/net/ByteArray.h"

namespace CustomDataStruct {

class MemoryStream {
 public:
  enum SeekOrigin { Begin = 0, Current = 1, End = 2 };

  explicit MemoryStream(ByteArray buffer);

  int64_t Length() const;
  int64_t Position() const;
  // Any position from 0 on; reads beyond the end return nothing.
  void SetPosition(int64_t position);
  int64_t Seek(int64_t offset, int origin);

  // Up to `count` bytes into buffer[offset..]; returns how many were read.
  int Read(const ByteArray& buffer, int offset, int count);
  void Write(const ByteArray& buffer, int offset, int count);
  // The next byte, or -1 at the end.
  int ReadByte();
  void WriteByte(uint8_t value);

  ByteArray GetBuffer() const;
  // A new array with a copy of the whole stream.
  ByteArray ToArray() const;
  void Close();
  bool closed() const { return closed_; }

  // For the binary reader and writer: exactly `count` bytes or an error.
  void ReadExact(uint8_t* dst, size_t count);
  void WriteRaw(const uint8_t* src, size_t count);

 private:
  void CheckOpen() const;
  ByteArray buffer_;
  int64_t position_ = 0;
  bool closed_ = false;
};

}  // namespace CustomDataStruct
