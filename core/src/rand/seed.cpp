// The seed source of the generators. Each thread draws a 128-bit key once from the
// operating system's non-blocking random facility; every seed is then SipHash-2-4 of
// the empty message under the thread's current key, and the key's first half is
// advanced by one after each seed. After a thread's first seed no system call is made,
// except to redraw the key in a child process made by fork().
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

#include "quiva/rand.hpp"
#include "system_random.hpp"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#define QUIVA_SEED_BCRYPT 1
#else
#include <pthread.h>
#include <unistd.h>
#define QUIVA_SEED_FORK_AWARE 1
#if defined(__linux__) && defined(__has_include)
#if __has_include(<sys/random.h>)
#include <cerrno>
#include <sys/random.h>
#define QUIVA_SEED_GETRANDOM 1
#endif
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__) || \
    defined(__DragonFly__)
#include <stdlib.h>
#define QUIVA_SEED_ARC4RANDOM 1
#endif
#endif

namespace quiva {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  constexpr void round() noexcept {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
};

// SipHash-2-4 of the empty message under the key (k0, k1): the only block is the
// final one, which holds nothing but the message length (0) in its top byte.
constexpr std::uint64_t siphash_empty(std::uint64_t k0, std::uint64_t k1) noexcept {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  constexpr std::uint64_t last_block = 0;
  s.v3 ^= last_block;
  s.round();
  s.round();
  s.v0 ^= last_block;
  s.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The reference vector of SipHash-2-4: key bytes 00..0f, empty message.
static_assert(siphash_empty(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL) == 0x726fdb47dd0e0e31ULL);

// Bijective 64-bit finaliser, spreading every input bit over the whole word.
constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Plain data only, so the thread-local needs no constructor or destructor.
struct ThreadKey {
  std::uint64_t k0;
  std::uint64_t k1;
  std::uint64_t fork_generation;  // value of the fork counter when the key was drawn
  std::uint64_t last_seed;
  bool keyed;
};

thread_local ThreadKey thread_key{};

#if defined(QUIVA_SEED_FORK_AWARE)
// Bumped in the child of every fork(): the child starts with a copy of the forking
// thread's key, which would otherwise repeat the parent's seeds.
std::atomic<std::uint64_t> fork_counter{0};

void on_fork_child() noexcept { fork_counter.fetch_add(1, std::memory_order_relaxed); }

// Registered before any thread holds a key, so every fork that could copy one is seen.
void watch_forks() noexcept {
  static const bool registered = pthread_atfork(nullptr, nullptr, on_fork_child) == 0;
  static_cast<void>(registered);
}

std::uint64_t current_fork_generation() noexcept { return fork_counter.load(std::memory_order_relaxed); }
#else
void watch_forks() noexcept {}
constexpr std::uint64_t current_fork_generation() noexcept { return 0; }
#endif

std::uint64_t process_id() noexcept {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<std::uint64_t>(getpid());
#endif
}

// A key from what differs between calls, threads and processes when the operating
// system gives no randomness: the clocks, the thread's identity, the process id and
// the address of the thread's own key.
void fallback_key(ThreadKey& key) noexcept {
  const auto steady = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const auto thread = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&key));
  key.k0 = mix64(steady ^ rotl(process_id(), 32)) ^ mix64(address);
  key.k1 = mix64(wall ^ rotl(thread, 17)) ^ mix64(key.k0 + 0x9E3779B97F4A7C15ULL);
}

void draw_key(ThreadKey& key) noexcept {
  unsigned char buffer[16];
  if (detail::system_random(buffer)) {
    std::memcpy(&key.k0, buffer, 8);
    std::memcpy(&key.k1, buffer + 8, 8);
  } else {
    fallback_key(key);
  }
}

}  // namespace

namespace detail {

bool system_random(unsigned char (&buffer)[16]) noexcept {
#if defined(QUIVA_SEED_GETRANDOM)
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t got = getrandom(buffer, sizeof buffer, GRND_NONBLOCK);
    if (got == static_cast<ssize_t>(sizeof buffer)) return true;
    if (got >= 0 || errno != EINTR) return false;
  }
  return false;
#elif defined(QUIVA_SEED_ARC4RANDOM)
  arc4random_buf(buffer, sizeof buffer);
  return true;
#elif defined(QUIVA_SEED_BCRYPT)
  return BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(sizeof buffer), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
#else
  static_cast<void>(buffer);
  return false;
#endif
}

}  // namespace detail

std::uint64_t fresh_seed() noexcept {
  ThreadKey& key = thread_key;
  if (!key.keyed) {
    watch_forks();
    key.fork_generation = current_fork_generation();
    draw_key(key);
    key.keyed = true;
  } else if (const std::uint64_t generation = current_fork_generation(); generation != key.fork_generation) {
    key.fork_generation = generation;
    draw_key(key);
  }
  // A repeat of the previous seed is a one-in-2^64 chance; skipping it makes
  // "different on every call" hold outright.
  std::uint64_t seed;
  do {
    seed = siphash_empty(key.k0, key.k1);
    ++key.k0;
  } while (seed == key.last_seed);
  key.last_seed = seed;
  return seed;
}

}  // namespace quiva
