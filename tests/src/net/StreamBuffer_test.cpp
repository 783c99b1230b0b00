/*
 * Checks a byte buffer of fixed size and the stream, reader and writer it creates over those same
 * bytes. All of them share one position: writing moves it on, and it must be set back before the
 * written values can be read. The read and write flags decide which of these objects can be
 * created, and Dispose drops the bytes and closes a reader made earlier. Failing calls are checked
 * by exception type or message, and failed copies also by the bytes they must leave alone.
 */
#include "src/net/StreamBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using CustomDataStruct::ByteArray;
using CustomDataStruct::MakeByteArray;
using CustomDataStruct::StreamBuffer;

// Turns a failure into its message, so that calls can be compared by text. A call that
// unexpectedly succeeds shows up as "<no error>".
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(StreamBufferTest, FlagsDecideWhatCanBeCreated) {
  StreamBuffer neither(8, false, false);
  StreamBuffer readOnly(8, false, true);
  StreamBuffer writeOnly(8, true, false);
  StreamBuffer disposed(8, true, true);
  disposed.Dispose();
  EXPECT_EQ(ErrorOf([&] { neither.memStream(); }), "The stream buffer can not read and can not write!");
  EXPECT_EQ(ErrorOf([&] { readOnly.binaryWriter(); }), "The stream buffer can not write!");
  EXPECT_EQ(ErrorOf([&] { writeOnly.binaryReader(); }), "The stream buffer can not read!");
  // Dispose leaves a size of 0, and switching writing off needs bytes to read, so the change is
  // refused.
  EXPECT_EQ(ErrorOf([&] { disposed.SetOperate(false, true); }), "bufferSize must > 0 when can not write");
  EXPECT_NE(readOnly.binaryReader(), nullptr);
  EXPECT_NE(writeOnly.binaryWriter(), nullptr);
  EXPECT_EQ(readOnly.binaryReader(), readOnly.binaryReader()) << "created once";
  // The same object refused a stream above. Once a flag is on it can create one, so the refusal
  // isn't remembered.
  neither.SetOperate(true, false);
  EXPECT_NE(neither.memStream(), nullptr);
}

TEST(StreamBufferTest, WriterAndReaderAreLittleEndianOverTheWholeFixedBuffer) {
  StreamBuffer buffer(16, true, true);
  auto writer = buffer.binaryWriter();
  writer->WriteUInt16(0x0102);
  writer->WriteInt32(-2);
  writer->WriteDouble(1.5);
  // 2 + 4 + 8 bytes were written.
  EXPECT_EQ(buffer.Position(), 14);
  const std::vector<uint8_t> head(buffer.GetBuffer()->begin(), buffer.GetBuffer()->begin() + 6);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}));

  // The stream never grows: a write past the end fails and writes nothing.
  EXPECT_THROW(writer->WriteInt32(7), std::out_of_range);
  EXPECT_EQ(buffer.Position(), 14);
  // Two of the 16 bytes are left. The failed four-byte write didn't move the position, so this one
  // fits exactly.
  writer->WriteInt16(-3);
  EXPECT_EQ(buffer.memStream()->Length(), 16);
  EXPECT_EQ(buffer.memStream()->GetBuffer(), buffer.GetBuffer()) << "the stream exposes the buffer itself";

  buffer.SetPosition(0);
  auto reader = buffer.binaryReader();
  EXPECT_EQ(reader->ReadUInt16(), 0x0102);
  EXPECT_EQ(reader->ReadInt32(), -2);
  EXPECT_EQ(reader->ReadDouble(), 1.5);
  EXPECT_EQ(reader->ReadInt16(), -3);
  EXPECT_THROW(reader->ReadByte(), std::out_of_range);
  buffer.ResetStream();
  EXPECT_EQ(buffer.Position(), 0);
  // ResetStream only moves the position: the bytes are still there, and the reader made earlier
  // goes on working.
  EXPECT_EQ(*reader->ReadBytes(2), (std::vector<uint8_t>{0x02, 0x01}));
}

TEST(StreamBufferTest, CopiesOutsideEitherArrayFailAndCopyNothing) {
  StreamBuffer buffer(4, true, true);
  ByteArray src = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  // The offsets are source first, then destination: two bytes from index 1 of src land at index 2
  // of the buffer. CopyTo below has the same order, with the buffer as source.
  buffer.CopyFrom(src, 1, 2, 2);
  EXPECT_EQ(*buffer.GetBuffer(), (std::vector<uint8_t>{0, 0, 2, 3}));
  ByteArray dst = MakeByteArray(3);
  buffer.CopyTo(dst, 2, 0, 2);
  EXPECT_EQ(*dst, (std::vector<uint8_t>{2, 3, 0}));

  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // The first case needs 2 + 2 = 4 bytes of a source of 3, the second 3 + 2 = 5 of a buffer of 4,
  // and the last 2 + 2 = 4 of a destination of 3.
  const std::vector<Case> cases = {
      {"source too short", [&] { buffer.CopyFrom(src, 2, 0, 2); }},
      {"destination too short", [&] { buffer.CopyFrom(src, 0, 3, 2); }},
      {"negative offset", [&] { buffer.CopyTo(dst, -1, 0, 1); }},
      {"negative length", [&] { buffer.CopyTo(dst, 0, 0, -1); }},
      {"copy out past the array", [&] { buffer.CopyTo(dst, 0, 2, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.call(), std::out_of_range);
  }
  EXPECT_EQ(*buffer.GetBuffer(), (std::vector<uint8_t>{0, 0, 2, 3}));
  EXPECT_EQ(*dst, (std::vector<uint8_t>{2, 3, 0}));
  // Null is refused even for a length of 0, and with another exception type than a bad range.
  EXPECT_THROW(buffer.CopyFrom(nullptr, 0, 0, 0), std::invalid_argument);
}

TEST(StreamBufferTest, DisposeDropsTheBufferAndClosesItsStreams) {
  StreamBuffer buffer(8, true, true);
  auto reader = buffer.binaryReader();
  buffer.ClearBuffer();
  buffer.Dispose();
  // Size and buffer can still be asked for after Dispose and give 0 and null, while calls that
  // need the bytes throw.
  EXPECT_EQ(buffer.size(), 0);
  EXPECT_EQ(buffer.GetBuffer(), nullptr);
  EXPECT_THROW(reader->ReadByte(), std::logic_error) << "a reader kept from before is closed";
  EXPECT_THROW(buffer.ToArray(), std::logic_error);
  EXPECT_THROW(buffer.memStream(), std::logic_error);
}

}  // namespace
