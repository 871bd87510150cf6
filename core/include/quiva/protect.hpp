// Protecting identifiers: format-preserving pseudonyms that stay valid documents and are
// reversible with the key, and keyed tokens that are not.
//
// A pseudonym is FF1 (NIST SP 800-38G) over the document's body, its check digits then
// computed again: a valid CPF maps to a valid CPF, every document to one of the same
// kind, one to one under a key and tweak. Where the enciphered body breaks a constraint
// of the document (a CPF's nine equal digits, an alphanumeric CNPJ without a letter) FF1
// is applied again until it holds (cycle-walking), which keeps the map a permutation of
// the valid documents. The written layout is kept: separators where they were.
//
// AES and HMAC-SHA-256 come from OpenSSL's libcrypto. A build without it (has_libcrypto()
// false) keeps every function, each answering NoLibcrypto.
//
// This unit is its own library (quiva_protect), linked only where it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quiva/result.hpp"

namespace quiva::protect {

enum class ProtectError : std::uint8_t {
  KeyLength,
  WeakKey,
  NoLibcrypto,
  UnknownDocument,
  InvalidValue,
  TokenLength,
  DomainTooSmall,
};
[[nodiscard]] std::string_view message(ProtectError error) noexcept;

[[nodiscard]] bool has_libcrypto() noexcept;

// FF1 under one AES key (16, 24 or 32 bytes). Numerals are values below the radix, most
// significant first; the domain radix^n must be at least 1,000,000 (the draft revision's
// minimum) and below 2^64 per half.
class Ff1 {
 public:
  [[nodiscard]] static Result<Ff1, ProtectError> make(std::span<const std::uint8_t> key);
  Ff1(Ff1&&) noexcept;
  Ff1& operator=(Ff1&&) noexcept;
  ~Ff1();

  [[nodiscard]] std::optional<ProtectError> encrypt(std::span<const std::uint8_t> tweak, unsigned radix,
                                                    std::span<std::uint16_t> numerals) const;
  [[nodiscard]] std::optional<ProtectError> decrypt(std::span<const std::uint8_t> tweak, unsigned radix,
                                                    std::span<std::uint16_t> numerals) const;
  // Many values of n numerals each, one after another in `numerals`, in lockstep.
  [[nodiscard]] std::optional<ProtectError> encrypt_all(std::span<const std::uint8_t> tweak, unsigned radix,
                                                        std::size_t n, std::span<std::uint16_t> numerals,
                                                        bool decrypt) const;

  struct Cipher;  // the AES contexts, opaque here

 private:
  explicit Ff1(std::unique_ptr<Cipher> cipher) noexcept;
  std::unique_ptr<Cipher> cipher_;
};

// The documents pseudonymize takes: their names as quiva_extra spells them.
inline constexpr std::string_view PSEUDONYM_DOCUMENTS[] = {"cpf", "cnpj", "pis", "cnh", "renavam", "telefone"};

// The pseudonym of a valid document, in its layout; InvalidValue for an invalid one.
[[nodiscard]] Result<std::string, ProtectError> pseudonymize(std::string_view value, std::string_view document,
                                                             std::span<const std::uint8_t> key,
                                                             std::span<const std::uint8_t> tweak);
// Its inverse: the document a pseudonym was made from, under the same key and tweak.
[[nodiscard]] Result<std::string, ProtectError> reidentify(std::string_view value, std::string_view document,
                                                           std::span<const std::uint8_t> key,
                                                           std::span<const std::uint8_t> tweak);

// Many values under one key (its AES key schedule made once): each value's pseudonym
// (or, `back`, what it was made from), nothing for one that is not a valid document.
[[nodiscard]] Result<std::vector<std::optional<std::string>>, ProtectError> transform_all(
    std::span<const std::string_view> values, std::string_view document, std::span<const std::uint8_t> key,
    std::span<const std::uint8_t> tweak, bool back);

// HMAC-SHA-256 of the text under the key, its first `length` hexadecimal digits (8 to
// 64): the same text gives the same token, and nothing gives the text back.
[[nodiscard]] Result<std::string, ProtectError> token(std::string_view value, std::span<const std::uint8_t> key,
                                                      std::size_t length);

}  // namespace quiva::protect
