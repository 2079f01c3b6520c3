#pragma once

#include <cstdio>
#include <cstdlib>

/// Ends the run as a finding when a property of the code under test fails: the
/// fuzzer keeps the input that did it.
inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
