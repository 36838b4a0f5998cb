#include "support/unique_function.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace orvel::support {
namespace {

static_assert(!std::is_copy_constructible_v<UniqueFunction<void()>>);
static_assert(std::is_nothrow_move_constructible_v<UniqueFunction<void()>>);
static_assert(std::is_nothrow_move_assignable_v<UniqueFunction<void()>>);

TEST(UniqueFunction, HoldsMoveOnlyCapturesAndForwardsArgumentsAndResults) {
  UniqueFunction<int(std::unique_ptr<int>, int&)> add = [base = std::make_unique<int>(40)](
                                                            std::unique_ptr<int> arg, int& seen) {
    seen = *arg;
    return *base + *arg;
  };
  int seen = 0;
  EXPECT_EQ(add(std::make_unique<int>(2), seen), 42);
  EXPECT_EQ(seen, 2);

  // A move-only result, and a target that changes what it holds.
  UniqueFunction<std::unique_ptr<int>()> give = [held = std::make_unique<int>(7)]() mutable {
    return std::move(held);
  };
  const auto first = give();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 7);
  EXPECT_FALSE(give());

  // A result that converts, and one that is dropped.
  UniqueFunction<long(int)> widen = [](int n) { return n * 2; };
  EXPECT_EQ(widen(21), 42L);
  int calls = 0;
  UniqueFunction<void()> dropped = [&calls] { return ++calls; };
  dropped();
  EXPECT_EQ(calls, 1);
}

int twice(int n) {
  return 2 * n;
}

TEST(UniqueFunction, NullTargetsMakeAnEmptyFunctionThatThrowsWhenCalled) {
  int (*no_function)(int) = nullptr;
  UniqueFunction<int(int)> empties[] = {UniqueFunction<int(int)>(), nullptr, no_function,
                                        std::function<int(int)>()};
  for (auto& empty : empties) {
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_THROW(empty(1), std::bad_function_call);
  }
  UniqueFunction<int(int)> pointer = &twice;
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer(21), 42);
}

// A target that keeps `token` alive as long as it lives, padded to be kept inline or on the heap.
template <std::size_t kPadding>
struct Holder {
  std::shared_ptr<int> token;
  std::array<char, kPadding> padding{};
  int operator()() const { return *token; }
};

template <class T>
struct UniqueFunctionTargets : ::testing::Test {};
using TargetSizes = ::testing::Types<Holder<1>, Holder<256>>;
TYPED_TEST_SUITE(UniqueFunctionTargets, TargetSizes);

TYPED_TEST(UniqueFunctionTargets, MovesLeaveTheSourceEmptyAndEachTargetGoesOnce) {
  auto token = std::make_shared<int>(1);
  const std::weak_ptr<int> first = token;
  UniqueFunction<int()> f = TypeParam{std::move(token)};
  UniqueFunction<int()> g = std::move(f);
  EXPECT_FALSE(f);  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
  ASSERT_TRUE(g);
  EXPECT_EQ(g(), 1);
  EXPECT_EQ(first.use_count(), 1);  // moved, not copied

  auto other = std::make_shared<int>(2);
  const std::weak_ptr<int> second = other;
  UniqueFunction<int()> h = TypeParam{std::move(other)};
  g = std::move(h);  // the target g held goes, h's takes its place
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(h);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(g(), 2);

  g = nullptr;
  EXPECT_TRUE(second.expired());
  EXPECT_FALSE(g);

  auto last = std::make_shared<int>(3);
  const std::weak_ptr<int> third = last;
  { UniqueFunction<int()> scoped = TypeParam{std::move(last)}; }
  EXPECT_TRUE(third.expired());
}

// A target whose move may throw: it stays where it was made, and moving the function moves only
// the pointer to it.
struct ThrowingMove {
  int* moves;
  explicit ThrowingMove(int* moves) : moves(moves) {}
  ThrowingMove(const ThrowingMove&) = default;
  ThrowingMove(ThrowingMove&& other) noexcept(false) : moves(other.moves) { ++*moves; }
  int operator()() const { return *moves; }
};

TEST(UniqueFunction, ATargetThatMayThrowWhenMovedIsNeverMovedAgain) {
  int moves = 0;
  UniqueFunction<int()> f = ThrowingMove(&moves);
  const int made = moves;
  UniqueFunction<int()> g = std::move(f);
  UniqueFunction<int()> h;
  h = std::move(g);
  EXPECT_EQ(moves, made);
  EXPECT_EQ(h(), made);
}

// What a target's destruction runs (a dropped responder answering, say) finds the function already
// empty, so it cannot call the target that is going.
TEST(UniqueFunction, ATargetIsDestroyedAfterItsFunctionIsEmpty) {
  struct Probe {
    Probe(UniqueFunction<void()>* owner, bool* owner_was_empty)
        : owner(owner), owner_was_empty(owner_was_empty) {}
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() { *owner_was_empty = !*owner; }
    UniqueFunction<void()>* owner;
    bool* owner_was_empty;
  };
  UniqueFunction<void()> f;
  bool owner_was_empty = false;
  f = [probe = std::make_shared<Probe>(&f, &owner_was_empty)] {};
  f = nullptr;
  EXPECT_TRUE(owner_was_empty);
}

}  // namespace
}  // namespace orvel::support
