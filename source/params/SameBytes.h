#pragma once

#include <cstring>
#include <type_traits>

namespace quorvex
{
// Whether two values hold the same bytes. Settings derived from controls
// are kept while the controls read this way: a value that reads the same
// with other bits (0 and -0) only costs deriving them again, and a NaN
// matches itself.
template <class T>
bool sameBytes (const T& a, const T& b) noexcept
{
    static_assert (std::is_trivially_copyable_v<T>);
    return std::memcmp (static_cast<const void*> (&a), static_cast<const void*> (&b), sizeof (T)) == 0;
}
} // namespace quorvex
