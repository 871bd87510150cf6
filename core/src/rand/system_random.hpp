// The operating system's non-blocking random facility, as the seed source uses it:
// getrandom() on Linux, arc4random_buf() on macOS and the BSDs, BCryptGenRandom() on
// Windows. Declared here so the core's tests can check the facility of the platform
// they run on answers, since a silent failure would leave every thread on the
// clock-based fallback key.
#pragma once

namespace quiva::detail {

// Fills the buffer and returns true; false when the facility is missing or refuses.
[[nodiscard]] bool system_random(unsigned char (&buffer)[16]) noexcept;

}  // namespace quiva::detail
