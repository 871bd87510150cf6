// Small values the payment documents answer with: an amount of money in cents and a
// calendar date. Plain data; the extension gives them as decimal.Decimal and
// datetime.date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiva {

// An amount of reais, held in cents so that it is exact.
struct Amount {
  std::uint64_t cents;
  friend bool operator==(const Amount&, const Amount&) = default;
};

// A date of the proleptic Gregorian calendar.
struct Date {
  std::uint16_t year;
  std::uint8_t month;
  std::uint8_t day;
  friend bool operator==(const Date&, const Date&) = default;
};

// "12.34" to 1234 cents: digits, then a point and one or two more; at most 17 digits
// before the point, as many as the cents of an unsigned 64-bit value hold. A field
// that holds fewer (the BR Code's amount) says so with its own reason.
inline constexpr std::size_t AMOUNT_WHOLE_DIGITS = 17;
[[nodiscard]] std::optional<Amount> parse_amount(std::string_view text) noexcept;
// The amount with two decimals: "12.34", "0.05".
[[nodiscard]] std::string amount_text(Amount amount);

// The date `days` after 1970-01-01 (negative: before it).
[[nodiscard]] Date date_from_days(std::int64_t days) noexcept;
// The days from 1970-01-01 to a date.
[[nodiscard]] std::int64_t days_from_date(Date date) noexcept;

}  // namespace quiva
