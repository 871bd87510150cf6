// Fault points: places where a test build of the module can make one interpreter call
// or core operation fail on purpose, to reach the failure paths no input reaches.
// They exist only when the module is compiled with QUIVA_FAULT_POINTS (the CMake
// option of the same name builds that variant apart); in every other build
// fault_point() is a constant false and the points compile to nothing.
#pragma once

namespace quiva::py {

#ifdef QUIVA_FAULT_POINTS
// True once: on the n-th time the point named in the environment variable
// QUIVA_FAULT ("<point>:<n>", n counted from 1) is passed.
bool fault_point(const char* point) noexcept;
#else
constexpr bool fault_point(const char*) noexcept { return false; }
#endif

}  // namespace quiva::py
