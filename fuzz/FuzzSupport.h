#pragma once

// What every fuzz target shares: the input as text, the refusal a reader gives to bad input, and
// the end of the run when the target's own set-up fails.
#include "platform/os/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vardel::fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Runs `read`. A TError is how a reader refuses bad input, an answer like any other; whatever else
// escapes is a finding and goes on to the fuzzer.
template <typename F>
void Refusable(F&& read)
{
    try {
        read();
    } catch (const TError&) {}
}

// What a target reads its inputs against, made once: its LLVMFuzzerInitialize asks for it first, so
// that the time it takes is no input's.
template <typename T>
T& Session()
{
    static T made;
    return made;
}

// The entry libFuzzer calls before the first input, making the session of type T.
#define VARDEL_FUZZ_SESSION(T)                                                                                         \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                                 \
    {                                                                                                                  \
        ::vardel::fuzz::Session<T>();                                                                                  \
        return 0;                                                                                                      \
    }

// The target could not make what it reads the inputs against (called from LLVMFuzzerInitialize,
// before any input): nothing it would find would mean anything.
[[noreturn]] inline void SetupFailed(const char* what, const char* reason)
{
    std::fprintf(stderr, "fuzz set-up failed: %s: %s\n", what, reason);
    std::exit(2);
}

} // namespace vardel::fuzz
