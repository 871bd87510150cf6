// A function to be inlined at every call, where the compiler's own weighing would keep
// it out of line: the per-row readers and rules of the column kernels, called from
// several loops each (with and without nulls, per layout).
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define QUIVA_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define QUIVA_ALWAYS_INLINE __forceinline
#else
#define QUIVA_ALWAYS_INLINE inline
#endif
