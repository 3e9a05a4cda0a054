// Marks a fuzz target's own checks, which are not the code under test: without coverage hooks
// the fuzzer spends no time tracing them and does not take their branches for new behaviour of
// the parser. AddressSanitizer still checks them.
#pragma once

#if defined(__clang__)
#define CLIPRAY_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define CLIPRAY_UNTRACED
#endif
