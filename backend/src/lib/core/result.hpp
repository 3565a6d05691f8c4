#pragma once
// Value-or-message result: every fallible operation answers its value or one English text.
// A caller that must know more than the text (a stage, whether a session is still usable)
// names an error type of its own with a message member.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zr {

struct Error {
    std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(E e) : v_(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(v_).message; }
    const E& failure() const { return std::get<1>(v_); }
    E take_error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E e) : err_(std::move(e)) {}

    bool ok() const { return !err_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return err_->message; }
    const E& failure() const { return *err_; }
    E take_error() && { return std::move(*err_); }

private:
    std::optional<E> err_;
};

using Status = Result<void>;

}  // namespace zr

// Propagates a failure out of the enclosing function returning any Result<...>.
#define ZR_TRY(expr)                                             \
    do {                                                         \
        auto&& zr_try_r_ = (expr);                               \
        if (!zr_try_r_.ok()) return ::zr::Error{zr_try_r_.error()}; \
    } while (0)
