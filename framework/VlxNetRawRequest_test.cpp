/*
 * Checks the lines a raw request starts with, including the one for an unknown verb kind, using a
 * socket that names its host but sends nothing.
 */
#include "framework/VlxNetRawRequest.h"

#include <gtest/gtest.h>

#include "framework/VlxNetSocket.h"

namespace {

TEST(NetRawRequest, LinesForTheSocketsHost) {
  VlxNetSocket* socket = new VlxNetSocket(nullptr, nullptr);
  socket->Connect("127.0.0.1", 1);  // names the host; nothing is sent
  VlxNetRawRequest request(socket, VlxNetRawRequest::kGet, "/x");
  VlxNetRawRequest odd(socket, 9, "/y");
  request.AddLine("Accept: */*");
  VlxMemoryContainer& lines = const_cast<VlxMemoryContainer&>(request.GetLines());
  ASSERT_EQ(lines.GetCount(), 4u);
  EXPECT_STREQ(lines.GetChunk(0), "GET /x HTTP/1.1");
  EXPECT_STREQ(lines.GetChunk(1), "Host: 127.0.0.1");
  EXPECT_STREQ(lines.GetChunk(2), "User-Agent: Orvalen");
  EXPECT_STREQ(lines.GetChunk(3), "Accept: */*");
  EXPECT_STREQ(odd.GetLines().GetChunk(0), " /y HTTP/1.1");
  // The socket was made with new and is dropped through Release. The requests keep only a pointer
  // that their destructors do not use.
  socket->Release();
}

}  // namespace
