// The game server's byte stream is cut into frames by the client's receive
// thread, in place in its receive ring. Whatever the bytes, whatever the
// receive buffer's size and however the stream is split into reads, the
// cutting must yield exactly the frames that a plain sequential reading of
// the stream finds (up to the first frame that can never fit the buffer),
// keep the unread rest intact, never step outside a buffer, and never
// overwrite the bytes of a packet not yet delivered (all are kept here).
//
// Input: two bytes of receive-buffer size, one byte seeding the read sizes,
// then the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/net/Message.h"
#include "src/net/ReceiveRing.h"

namespace {

struct Expected {
  int id;
  int len;
  size_t payloadAt;
};

// The frames a sequential reading finds, as the client delivers them.
std::vector<Expected> ReadSequentially(const uint8_t* data, size_t size, int bufferSize) {
  std::vector<Expected> out;
  size_t pos = 0;
  while (size - pos >= 6) {
    const int id = data[pos] << 8 | data[pos + 1];
    const int len = data[pos + 2] << 8 | data[pos + 3];
    if (6 + len > bufferSize) break;  // can never be completed in the buffer
    if (pos + 6 + static_cast<size_t>(len) > size) break;
    if (len > 0 || id == 20001) out.push_back({id, len, pos + 6});
    pos += 6 + static_cast<size_t>(len);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int bufferSize = 1 + ((data[0] << 8 | data[1]) % 4096);
  uint32_t seed = data[2];
  data += 3;
  size -= 3;

  Networks::ReceiveRing ring(bufferSize);
  ring.Begin();
  std::vector<Networks::Message> got;
  size_t offset = 0;
  while (offset < size) {
    int room = 0;
    uint8_t* at = ring.Space(&room);
    if (room == 0) break;  // the receive thread ends the connection here
    if (room < 0 || room > bufferSize) std::abort();
    seed = seed * 1103515245u + 12345u;
    size_t chunk = 1 + (seed >> 16) % 1500;
    chunk = std::min({chunk, size - offset, static_cast<size_t>(room)});
    std::memcpy(at, data + offset, chunk);
    offset += chunk;
    ring.Commit(static_cast<int>(chunk), got);
    // What stays buffered is exactly the unread end of what arrived.
    const int buffered = ring.buffered();
    if (buffered < 0 || buffered > bufferSize) std::abort();
    if (buffered > 0 &&
        std::memcmp(ring.bufferedData(), data + offset - static_cast<size_t>(buffered), static_cast<size_t>(buffered)) != 0)
      std::abort();
  }

  const std::vector<Expected> expected = ReadSequentially(data, size, bufferSize);
  if (got.size() != expected.size()) std::abort();
  for (size_t i = 0; i < got.size(); ++i) {
    const Networks::Message& m = got[i];
    const Expected& e = expected[i];
    if (m.msgId != e.id || m.msgLen != e.len) std::abort();
    const CustomDataStruct::PacketBytes bytes = m.payload();
    if (e.len == 0) {
      if (bytes) std::abort();
    } else if (!bytes || bytes.size() != static_cast<size_t>(e.len) ||
               std::memcmp(bytes.data(), data + e.payloadAt, static_cast<size_t>(e.len)) != 0) {
      std::abort();
    }
  }
  for (Networks::Message& m : got) m.Release();
  ring.End();
  return 0;
}
