#pragma once
// A pull parser over JSON text for the record readers: the caller asks for the value it
// expects next, so faults are found in document order with their position. Values nobody
// asked for are skipped without recursion, whatever their depth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace zr {

class PullParser {
public:
    explicit PullParser(std::string_view text) : s_(text) {}

    static constexpr int kEof = -1;

    // Skips spaces, tabs, line feeds and carriage returns.
    void skip_ws() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++i_;
        }
    }
    int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : kEof; }
    void take() { ++i_; }
    bool at_end() const { return i_ >= s_.size(); }

    // A string at the current '"', escapes decoded, UTF-8 checked.
    Status read_string(std::string& out);
    // true / false at the current 't' or 'f'.
    Status read_bool(bool& out);
    // The word null at the current 'n'.
    Status read_null();

    struct Number {
        bool integer = false;  // written without fraction or exponent and fits 64 bits
        bool negative = false;
        std::uint64_t magnitude = 0;  // when integer
        double real = 0;              // when not integer
    };
    // A number at the current '-' or digit.
    Status read_number(Number& out);

    // Takes the current '[' and the white space after it; text that ends there ends inside
    // the list.
    Status open_list();

    // One whole value of any kind and depth, checked and thrown away.
    Status skip_value();

    // The fault for a value that is not of the expected kind: reads the scalar found to
    // describe it ("invalid type: integer `5`, expected a string"), or gives the syntax
    // message when no value begins here.
    Error mismatch(std::string_view expected);

    // A message with " at line L column C" of what has been read so far ...
    Error fail(std::string_view message) const { return fail_at(message, i_); }
    // ... or including the character looked at next.
    Error fail_peek(std::string_view message) const { return fail_at(message, i_ < s_.size() ? i_ + 1 : i_); }

    // "integer `5`", or "floating point `1920.0`": the shortest text that reads back as the same double.
    static std::string describe_number(const Number& n);

private:
    Error fail_at(std::string_view message, std::size_t pos) const;
    Status read_word(std::string_view word);
    Status read_hex4(std::uint32_t& out);
    Status skip_string();

    std::string_view s_;
    std::size_t i_ = 0;
    std::string scratch_;
};

}  // namespace zr
