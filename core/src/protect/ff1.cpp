// FF1, NIST SP 800-38G (March 2016), section 5.1, Algorithms 7 and 8, with AES from
// OpenSSL's libcrypto as CIPH and its CBC-MAC as PRF. The standard's nine samples are
// core/tests/protect_test.cpp's rows.
//
// Numbers here stay below 2^64 per half: NUM_radix of a half fits in 64 bits, and
// y = NUM(S) (at most 16 bytes for those halves) is reduced modulo radix^m byte by byte
// in 128-bit arithmetic.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "quiva/protect.hpp"

#ifdef QUIVA_HAVE_LIBCRYPTO
#include <openssl/evp.h>
#endif

namespace quiva::protect {


struct Ff1::Cipher {
#ifdef QUIVA_HAVE_LIBCRYPTO
  // CIPH, one block at a time: FF1's PRF is CBC-MAC, so each block's input is the last
  // block's output xor the message, and a block cipher in ECB is all it needs.
  EVP_CIPHER_CTX* ecb = nullptr;
  ~Cipher() { EVP_CIPHER_CTX_free(ecb); }

  using Block = std::array<std::uint8_t, 16>;
  Block ciph(const Block& block) const {
    Block out{};
    ciph_all({block.data(), 16}, {out.data(), 16});
    return out;
  }
  // Many blocks in one call: what makes a batch fast, as each call of libcrypto's EVP
  // costs more than the block it enciphers.
  void ciph_all(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const {
    int written = 0;
    if (EVP_EncryptUpdate(ecb, out.data(), &written, in.data(), static_cast<int>(in.size())) != 1 ||
        written != static_cast<int>(in.size()))
      fail_internal("libcrypto: AES-ECB failed");
  }
#endif
};

Ff1::Ff1(std::unique_ptr<Cipher> cipher) noexcept : cipher_(std::move(cipher)) {}
Ff1::Ff1(Ff1&&) noexcept = default;
Ff1& Ff1::operator=(Ff1&&) noexcept = default;
Ff1::~Ff1() = default;

bool has_libcrypto() noexcept {
#ifdef QUIVA_HAVE_LIBCRYPTO
  return true;
#else
  return false;
#endif
}

Result<Ff1, ProtectError> Ff1::make(std::span<const std::uint8_t> key) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) return ProtectError::KeyLength;
  // A key of one byte repeated is what a placeholder looks like (b"\0" * 32), never a
  // drawn key.
  if (std::all_of(key.begin(), key.end(), [&](std::uint8_t byte) { return byte == key[0]; }))
    return ProtectError::WeakKey;
#ifdef QUIVA_HAVE_LIBCRYPTO
  auto cipher = std::make_unique<Cipher>();
  const EVP_CIPHER* ecb = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  cipher->ecb = EVP_CIPHER_CTX_new();
  if (cipher->ecb == nullptr || EVP_EncryptInit_ex(cipher->ecb, ecb, nullptr, key.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(cipher->ecb, 0) != 1)
    fail_internal("libcrypto: AES key setup failed");
  return Ff1(std::move(cipher));
#else
  return ProtectError::NoLibcrypto;
#endif
}

#ifdef QUIVA_HAVE_LIBCRYPTO
namespace {

__extension__ typedef unsigned __int128 u128;  // GCC and clang, every target built

// radix^count, or nothing when it reaches 2^64.
std::optional<std::uint64_t> power(unsigned radix, std::size_t count) noexcept {
  u128 value = 1;
  for (std::size_t i = 0; i < count; ++i) {
    value *= radix;
    if (value >> 64) return std::nullopt;
  }
  return static_cast<std::uint64_t>(value);
}

std::uint64_t num_radix(std::span<const std::uint16_t> numerals, unsigned radix) noexcept {
  std::uint64_t value = 0;
  for (const std::uint16_t numeral : numerals) value = value * radix + numeral;
  return value;
}

template <unsigned Radix>
void str_radix_of(std::uint64_t value, std::span<std::uint16_t> out) noexcept {
  for (std::size_t i = out.size(); i-- > 0;) {
    out[i] = static_cast<std::uint16_t>(value % Radix);
    value /= Radix;
  }
}

// A division by a constant is a multiplication: the radixes of documents, 10 and 36, get
// their own loops, most of FF1's time being these digits otherwise.
void str_radix(std::uint64_t value, unsigned radix, std::span<std::uint16_t> out) noexcept {
  if (radix == 10) return str_radix_of<10>(value, out);
  if (radix == 36) return str_radix_of<36>(value, out);
  for (std::size_t i = out.size(); i-- > 0;) {
    out[i] = static_cast<std::uint16_t>(value % radix);
    value /= radix;
  }
}

// ceil(log2(n)) for n >= 1: the bit length of n - 1.
std::size_t ceil_log2(std::uint64_t n) noexcept {
  std::size_t bits = 0;
  for (std::uint64_t m = n - 1; m != 0; m >>= 1) ++bits;
  return bits;
}

}  // namespace

namespace {

enum class Direction { Encrypt, Decrypt };

}  // namespace

// Numerals of one value: a document's body is far below this.
constexpr std::size_t MAX_NUMERALS = 64;
// Values enciphered in lockstep: one libcrypto call per round for all of them.
constexpr std::size_t LOCKSTEP = 64;

// FF1 over `count` values of `n` numerals each, held one after another in `x`, all under
// the same tweak and radix: round by round in lockstep, the blocks of every value
// enciphered in one call.
static std::optional<ProtectError> ff1(const Ff1::Cipher& cipher, std::span<const std::uint8_t> tweak,
                                       unsigned radix, std::size_t n, std::span<std::uint16_t> x,
                                       Direction direction) {
  using Block = Ff1::Cipher::Block;
  const std::size_t u = n / 2, v = n - u;
  const std::optional<std::uint64_t> radix_u = power(radix, u), radix_v = power(radix, v);
  const std::optional<std::uint64_t> domain = power(radix, n);
  // radix in [2, 2^16], n >= 2 and radix^n >= 1,000,000 (SP 800-38G Rev. 1 draft).
  if (radix < 2 || radix > 65536 || n < 2 || n > MAX_NUMERALS || !radix_u || !radix_v ||
      (domain && *domain < 1000000) || x.size() % n != 0)
    return ProtectError::DomainTooSmall;
  for (const std::uint16_t numeral : x)
    if (numeral >= radix) return ProtectError::InvalidValue;
  const std::size_t t = tweak.size();
  const std::size_t b = (ceil_log2(*radix_v) + 7) / 8;
  const std::size_t d = 4 * ((b + 3) / 4) + 4;

  // PRF(P || Q) is CBC-MAC. P = [1]^1 || [2]^1 || [1]^1 || [radix]^3 || [10]^1 ||
  // [u mod 256]^1 || [n]^4 || [t]^4 is one block, and Q = T || [0]^((-t-b-1) mod 16) ||
  // [i]^1 || [NUM_radix(B)]^b changes only in its last block from round to round (b + 1
  // <= 16 bytes): the chain through P and Q's first blocks is computed once per call.
  Block block{1, 2, 1, static_cast<std::uint8_t>(radix >> 16), static_cast<std::uint8_t>(radix >> 8),
              static_cast<std::uint8_t>(radix), 10, static_cast<std::uint8_t>(u % 256)};
  for (int k = 0; k < 4; ++k) {
    block[8 + k] = static_cast<std::uint8_t>(n >> (24 - 8 * k));
    block[12 + k] = static_cast<std::uint8_t>(t >> (24 - 8 * k));
  }
  Block chain = cipher.ciph(block);
  const std::size_t q_length = t + (16 - (t + b + 1) % 16) % 16 + 1 + b;
  const auto q_byte = [&](std::size_t k) -> std::uint8_t { return k < t ? tweak[k] : 0; };
  for (std::size_t at = 0; at + 16 < q_length; at += 16) {
    for (std::size_t k = 0; k < 16; ++k) block[k] = static_cast<std::uint8_t>(chain[k] ^ q_byte(at + k));
    chain = cipher.ciph(block);
  }
  const std::size_t last = q_length - 16;  // where Q's last block starts
  Block last_fixed{};
  for (std::size_t k = 0; k < 16; ++k) last_fixed[k] = static_cast<std::uint8_t>(chain[k] ^ q_byte(last + k));

  // Each value's halves live in its own two slots of 2 * MAX_NUMERALS numerals; A and B
  // trade slots as the rounds go.
  // On the stack and left unset: every numeral and byte is written before it is read.
  std::array<std::uint16_t, 2 * MAX_NUMERALS * LOCKSTEP> store;
  std::array<std::uint8_t, 16 * LOCKSTEP> in, out;
  const std::size_t count = x.size() / n;
  for (std::size_t first = 0; first < count; first += LOCKSTEP) {
    const std::size_t group = std::min(LOCKSTEP, count - first);
    std::array<std::uint16_t*, LOCKSTEP> a{}, bb{};
    for (std::size_t j = 0; j < group; ++j) {
      const std::uint16_t* value = x.data() + (first + j) * n;
      a[j] = store.data() + j * 2 * MAX_NUMERALS;
      bb[j] = a[j] + MAX_NUMERALS;
      std::copy(value, value + u, a[j]);
      std::copy(value + u, value + n, bb[j]);
    }
    std::size_t a_length = u, b_length = v;
    for (int step = 0; step < 10; ++step) {
      const int i = direction == Direction::Encrypt ? step : 9 - step;
      for (std::size_t j = 0; j < group; ++j) {
        // Encrypting, B feeds the round; decrypting, A does (Algorithm 8, step 6.i).
        std::uint64_t fed = direction == Direction::Encrypt ? num_radix({bb[j], b_length}, radix)
                                                            : num_radix({a[j], a_length}, radix);
        std::uint8_t* q = in.data() + 16 * j;
        std::copy(last_fixed.begin(), last_fixed.end(), q);
        q[15 - b] ^= static_cast<std::uint8_t>(i);
        for (std::size_t k = 0; k < b; ++k, fed >>= 8) q[15 - k] ^= static_cast<std::uint8_t>(fed);
      }
      cipher.ciph_all({in.data(), 16 * group}, {out.data(), 16 * group});
      // S: the first d bytes of R || CIPH(R xor [1]^16) || ...; d <= 12 here, so R's own.
      const std::size_t m = i % 2 == 0 ? u : v;
      const std::uint64_t modulus = i % 2 == 0 ? *radix_u : *radix_v;
      for (std::size_t j = 0; j < group; ++j) {
        const std::uint8_t* r = out.data() + 16 * j;
        // NUM(S), d <= 12 bytes, fits in 128 bits: one reduction, not one per byte.
        u128 y = 0;
        for (std::size_t k = 0; k < d; ++k) y = (y << 8) | r[k];
        y %= modulus;
        if (direction == Direction::Encrypt) {
          // A <- B, B <- STR^m(NUM(A) + y): the new B is written in A's slot.
          const u128 sum = (static_cast<u128>(num_radix({a[j], a_length}, radix)) + y) % modulus;
          str_radix(static_cast<std::uint64_t>(sum), radix, {a[j], m});
          std::swap(a[j], bb[j]);
        } else {
          // B <- A, A <- STR^m(NUM(B) - y): the new A is written in B's slot.
          const u128 difference = (static_cast<u128>(num_radix({bb[j], b_length}, radix)) + modulus - y) % modulus;
          str_radix(static_cast<std::uint64_t>(difference), radix, {bb[j], m});
          std::swap(a[j], bb[j]);
        }
      }
      if (direction == Direction::Encrypt) {
        a_length = b_length;
        b_length = m;
      } else {
        b_length = a_length;
        a_length = m;
      }
    }
    for (std::size_t j = 0; j < group; ++j) {
      std::uint16_t* value = x.data() + (first + j) * n;
      std::copy(a[j], a[j] + a_length, value);
      std::copy(bb[j], bb[j] + b_length, value + a_length);
    }
  }
  return std::nullopt;
}
#endif

std::optional<ProtectError> Ff1::encrypt(std::span<const std::uint8_t> tweak, unsigned radix,
                                         std::span<std::uint16_t> numerals) const {
#ifdef QUIVA_HAVE_LIBCRYPTO
  return ff1(*cipher_, tweak, radix, numerals.size(), numerals, Direction::Encrypt);
#else
  (void)tweak, (void)radix, (void)numerals;
  return ProtectError::NoLibcrypto;
#endif
}

std::optional<ProtectError> Ff1::decrypt(std::span<const std::uint8_t> tweak, unsigned radix,
                                         std::span<std::uint16_t> numerals) const {
#ifdef QUIVA_HAVE_LIBCRYPTO
  return ff1(*cipher_, tweak, radix, numerals.size(), numerals, Direction::Decrypt);
#else
  (void)tweak, (void)radix, (void)numerals;
  return ProtectError::NoLibcrypto;
#endif
}

std::optional<ProtectError> Ff1::encrypt_all(std::span<const std::uint8_t> tweak, unsigned radix, std::size_t n,
                                             std::span<std::uint16_t> numerals, bool decrypt) const {
#ifdef QUIVA_HAVE_LIBCRYPTO
  return ff1(*cipher_, tweak, radix, n, numerals, decrypt ? Direction::Decrypt : Direction::Encrypt);
#else
  (void)tweak, (void)radix, (void)n, (void)numerals, (void)decrypt;
  return ProtectError::NoLibcrypto;
#endif
}

}  // namespace quiva::protect
