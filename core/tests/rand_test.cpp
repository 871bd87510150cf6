#include "quiva/rand.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>

#include "quiva/result.hpp"

#include "../src/rand/system_random.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/wait.h>
#include <unistd.h>
#define QUIVA_TEST_FORK 1
#endif

namespace quiva {
namespace {

constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ULL;

TEST(RandomStep, KnownOutputs) {
  struct Row {
    std::uint64_t seed;
    std::array<std::uint64_t, 3> outputs;
  };
  const Row rows[] = {
      {1, {1082269761ULL, 1152992998833853505ULL, 11177516664432764457ULL}},
      {GOLDEN, {15860402102123842989ULL, 7273575876580499574ULL, 8865281517519135030ULL}},
      // A zero seed is replaced by the golden constant.
      {0, {15860402102123842989ULL, 7273575876580499574ULL, 8865281517519135030ULL}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.seed));
    RandomSource source = RandomSource::from_seed(row.seed);
    for (const std::uint64_t expected : row.outputs) {
      EXPECT_EQ(source.next_u64(), expected);
      EXPECT_EQ(source.state(), expected);
    }
  }
  EXPECT_EQ(RandomSource::from_seed(0).state(), GOLDEN);
}

TEST(RandomBelow, DecimalDigitSequences) {
  struct Row {
    std::uint64_t seed;
    std::array<std::uint64_t, 11> draws;
  };
  const Row rows[] = {
      {1, {1, 5, 7, 5, 3, 9, 1, 3, 9, 8, 4}},
      {GOLDEN, {9, 4, 0, 0, 8, 5, 7, 0, 7, 2, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.seed));
    RandomSource wide = RandomSource::from_seed(row.seed);
    RandomSource u32 = RandomSource::from_seed(row.seed);
    RandomSource u8 = RandomSource::from_seed(row.seed);
    for (const std::uint64_t expected : row.draws) {
      EXPECT_EQ(wide.below(10), expected);
      EXPECT_EQ(u32.below_u32(10), expected);
      EXPECT_EQ(u8.below_u8(10), expected);
    }
  }
}

TEST(RandomBelow, BoundOneReturnsZeroAndStillSteps) {
  RandomSource source = RandomSource::from_seed(1);
  RandomSource reference = source;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(source.below(1), 0u);
    EXPECT_EQ(source.state(), reference.next_u64());
  }
}

TEST(RandomBelow, PowerOfTwoBoundTakesLowBits) {
  for (const std::uint64_t bound : {2ULL, 8ULL, 1024ULL, 1ULL << 40, 1ULL << 63}) {
    SCOPED_TRACE(std::to_string(bound));
    RandomSource source = RandomSource::from_seed(GOLDEN);
    RandomSource reference = source;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(source.below(bound), reference.next_u64() & (bound - 1));
  }
}

TEST(RandomBelow, RejectsOutputsBelowThreshold) {
  // For 2^63 + 1 the threshold is 2^63 - 1: the first two outputs from state 1 fall
  // below it and are skipped; the third is accepted and reduced.
  RandomSource source = RandomSource::from_seed(1);
  EXPECT_EQ(source.below((1ULL << 63) + 1), 1954144627577988648ULL);
  EXPECT_EQ(source.state(), 11177516664432764457ULL);
}

TEST(RandomBelow, ZeroBoundIsInternalFailure) {
  RandomSource source = RandomSource::from_seed(1);
  const auto expect_failure = [](auto&& draw) {
    try {
      draw();
      ADD_FAILURE() << "no internal failure";
    } catch (const InternalFailure& failure) {
      EXPECT_STREQ(failure.what(), "random upper bound must be positive");
    }
  };
  expect_failure([&] { static_cast<void>(source.below(0)); });
  expect_failure([&] { static_cast<void>(source.below_u32(0)); });
  expect_failure([&] { static_cast<void>(source.below_u8(0)); });
}

// Keys come from the platform's facility (getrandom, arc4random_buf, BCryptGenRandom);
// if it failed, seeds would still differ, from the clock-based fallback, so the
// facility is checked on its own.
TEST(RandomSeed, SystemFacilityAnswers) {
  unsigned char first[16] = {};
  unsigned char second[16] = {};
  ASSERT_TRUE(detail::system_random(first));
  ASSERT_TRUE(detail::system_random(second));
  EXPECT_NE(std::string(first, first + 16), std::string(second, second + 16));
  EXPECT_NE(std::string(first, first + 16), std::string(16, '\0'));
}

TEST(RandomSeed, SuccessiveSeedsDiffer) {
  std::uint64_t previous = fresh_seed();
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t seed = fresh_seed();
    ASSERT_NE(seed, previous);
    previous = seed;
  }
  EXPECT_NE(RandomSource::seeded().state(), RandomSource::seeded().state());
}

TEST(RandomSeed, ThreadsGetDifferentSeeds) {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::thread a([&] { first = fresh_seed(); });
  std::thread b([&] { second = fresh_seed(); });
  a.join();
  b.join();
  const std::uint64_t here = fresh_seed();
  EXPECT_NE(first, second);
  EXPECT_NE(first, here);
  EXPECT_NE(second, here);
}

#if defined(QUIVA_TEST_FORK)
TEST(RandomSeed, ForkedChildDoesNotRepeatParent) {
  static_cast<void>(fresh_seed());  // the parent thread holds a key before forking
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::uint64_t seed = fresh_seed();
    const bool written = write(fds[1], &seed, sizeof seed) == static_cast<ssize_t>(sizeof seed);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  std::uint64_t child_seed = 0;
  const ssize_t got = read(fds[0], &child_seed, sizeof child_seed);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof child_seed));
  EXPECT_NE(child_seed, fresh_seed());
}
#endif

}  // namespace
}  // namespace quiva
