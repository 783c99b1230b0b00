/*
 * Checks that Singleton builds its object on first use, runs Init once for it, and on Release
 * merely lets go of it without calling Dispose.
 */
#include "src/core/Singleton.h"

#include <gtest/gtest.h>

namespace {

class Plain : public Singleton<Plain> {
 public:
  static inline int constructed = 0;
  static inline int inits = 0;
  static inline int disposes = 0;
  static inline int idSeenByInit = 0;

  // Numbers the objects 1, 2, 3 in order of construction, so two of them can be told apart even if
  // they share an address.
  Plain() : id(++constructed) {}
  const int id;

  void Init() override {
    ++inits;
    idSeenByInit = instance().id;  // the instance is already stored while Init runs
  }
  void Dispose() override { ++disposes; }
};

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Released before the counters are cleared, so the first instance() of a test constructs
    // object 1.
    Plain::Release();
    Plain::constructed = Plain::inits = Plain::disposes = Plain::idSeenByInit = 0;
  }
  void TearDown() override { Plain::Release(); }
};

TEST_F(SingletonTest, InstanceConstructsOnceAndRunsInitOnce) {
  Plain& a = Plain::instance();
  Plain& b = Plain::instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(Plain::constructed, 1);
  EXPECT_EQ(Plain::inits, 1);
  EXPECT_EQ(Plain::idSeenByInit, a.id);
}

TEST_F(SingletonTest, ReleaseThenInstanceConstructsAnewWithoutDispose) {
  int first = Plain::instance().id;
  Plain::Release();
  Plain::Release();  // again: nothing to forget
  int second = Plain::instance().id;
  EXPECT_NE(first, second);
  EXPECT_EQ(Plain::inits, 2);
  EXPECT_EQ(Plain::disposes, 0);
}

TEST_F(SingletonTest, CallerDisposesBeforeReleaseAndHoldersKeepTheOldOne) {
  std::shared_ptr<Plain> held = Plain::instancePtr();
  held->Dispose();
  Plain::Release();
  EXPECT_EQ(Plain::disposes, 1);
  EXPECT_EQ(held->id, 1);  // still alive for whoever holds it
  // held keeps the first object alive, so the new one cannot have the same address.
  EXPECT_NE(&Plain::instance(), held.get());
}

}  // namespace
