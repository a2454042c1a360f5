#pragma once
// The outcome of a fallible operation: a value, or an error that says what went wrong.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace ondessa {

struct Error {
    std::string message;
};

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) { }
    Result(Error error) : m_state(std::move(error)) { }

    bool isOk() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return isOk(); }

    T& value() & { assert(isOk()); return std::get<T>(m_state); }
    const T& value() const& { assert(isOk()); return std::get<T>(m_state); }
    T&& value() && { assert(isOk()); return std::get<T>(std::move(m_state)); }
    const Error& error() const { assert(!isOk()); return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

} // namespace ondessa
