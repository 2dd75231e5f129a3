#pragma once
// One member of a value set: absent, or present with a value (none included, for a
// nullable column, whose member type is std::optional).
#include <concepts>
#include <optional>
#include <utility>

namespace korvane::db {

template <typename T>
class Value {
public:
    using Type = T;

    Value() = default;
    // clang-format off
    template <typename U>
        requires std::constructible_from<T, U&&> && (!std::same_as<std::remove_cvref_t<U>, Value>)
    Value(U&& v) : present_(true), value_(std::forward<U>(v))
    {
    }
    // clang-format on

    static Value absent() { return Value(); }

    bool present() const { return present_; }
    const T& value() const { return value_; }

    friend bool operator==(const Value& a, const Value& b)
    {
        return a.present_ == b.present_ && (!a.present_ || a.value_ == b.value_);
    }

private:
    bool present_ = false;
    T value_{};
};

}  // namespace korvane::db
