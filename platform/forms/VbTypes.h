#pragma once
// The program's scalar types and the runtime's conversion rules: 16-bit Booleans (True is all
// bits set), rounding of singles half to even, and overflow-checked 16-bit arithmetic that raises
// the runtime's "Overflow" error instead of wrapping.

#include "platform/forms/RuntimeError.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ondessa::forms {

using VbBoolean = std::int16_t;
constexpr VbBoolean True = -1;
constexpr VbBoolean False = 0;

using VbColor = std::uint32_t; // 0x00BBGGRR

// Nearest whole number, a half going to the even neighbour.
inline double roundHalfEven(double value)
{
    return value - std::floor(value) == 0.5 ? 2.0 * std::round(value / 2.0) : std::round(value);
}

template<typename Integer>
Integer toInteger(double value)
{
    const double rounded = roundHalfEven(value);
    if (!(rounded >= double(std::numeric_limits<Integer>::min()) && rounded <= double(std::numeric_limits<Integer>::max())))
        throw RuntimeError::overflow();
    return Integer(rounded);
}

inline std::int16_t CInt(double value) { return toInteger<std::int16_t>(value); }
inline std::int32_t CLng(double value) { return toInteger<std::int32_t>(value); }

// Integer sums as the runtime computes them: checked, never wrapping.
template<typename Integer>
Integer checkedAdd(Integer a, Integer b)
{
    const long long sum = (long long)a + (long long)b;
    if (sum < std::numeric_limits<Integer>::min() || sum > std::numeric_limits<Integer>::max())
        throw RuntimeError::overflow();
    return Integer(sum);
}

template<typename Integer>
Integer checkedNegate(Integer a)
{
    if (a == std::numeric_limits<Integer>::min())
        throw RuntimeError::overflow();
    return Integer(-a);
}

} // namespace ondessa::forms
