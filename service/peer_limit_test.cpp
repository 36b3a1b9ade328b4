/*
 * Walks PeerLimit through both limits, and through releases that free room for other peers.
 */
#include "service/peer_limit.h"

#include <gtest/gtest.h>

namespace {

TEST(PeerLimit, CountsEachPeerAndEveryoneTogether) {
  PeerLimit limit(2, 3);
  EXPECT_TRUE(limit.TryAdd("a"));
  EXPECT_TRUE(limit.TryAdd("a"));
  EXPECT_FALSE(limit.TryAdd("a"));  // a's limit
  EXPECT_TRUE(limit.TryAdd("b"));
  // With a at 2 and b at 1, the total of 3 is reached, so even a new peer is refused.
  EXPECT_FALSE(limit.TryAdd("c"));  // everyone's limit
  EXPECT_EQ(limit.open(), 3u);
  EXPECT_EQ(limit.openOf("a"), 2u);
  EXPECT_EQ(limit.openOf("c"), 0u);
  limit.Remove("a");
  EXPECT_TRUE(limit.TryAdd("c"));
  // a holds only 1 of its 2, but c's add brought the total back to 3.
  EXPECT_FALSE(limit.TryAdd("a"));
  limit.Remove("b");
  EXPECT_TRUE(limit.TryAdd("a"));
  limit.Remove("nobody");  // never counted: no change
  EXPECT_EQ(limit.open(), 3u);
}

}  // namespace
