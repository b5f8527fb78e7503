#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace quorvex::fuzz
{
// Reports a broken expectation and aborts, so libFuzzer keeps the input.
[[noreturn]] __attribute__ ((format (printf, 1, 2))) inline void fail (const char* format, ...)
{
    std::va_list args;
    va_start (args, format);
    std::fputs ("fuzz check failed: ", stderr);
    std::vfprintf (stderr, format, args);
    std::fputc ('\n', stderr);
    va_end (args);
    std::abort();
}
} // namespace quorvex::fuzz
