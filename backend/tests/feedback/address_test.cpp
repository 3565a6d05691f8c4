/*
 * Checks validate_address against one table of addresses, each with the exact error text expected,
 * or an empty text when it must pass. The error texts tell which part is blamed: a missing at
 * sign, the user or the domain. Lengths sit on both sides of their limits, and several refused
 * rows carry line breaks, blanks or control characters inside an otherwise plausible address. No
 * state passes between the rows, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include "lib/feedback/address.hpp"

namespace zr::mail {
namespace {

TEST(Address, Table) {
    // The longest user part that passes, 64 bytes; the table also appends one more "a" and expects
    // a refusal at 65.
    const std::string long_local(64, 'a');
    // 63 bytes is the longest label: followed by ".com" it passes, with one more "b" before the
    // dot it fails.
    const std::string label63(63, 'b');
    // 4 labels of 63 plus 3 dots = 255 bytes: one too many.
    const std::string domain255 = label63 + "." + label63 + "." + label63 + "." + label63;
    // Dropping the first byte leaves labels of 62, 63, 63 and 63 bytes plus 3 dots, 254 in all,
    // which must pass.
    const std::string domain254 = domain255.substr(1);
    std::string cjk22;  // 66 bytes: too long as a label, 28 characters in its ASCII form
    // The three bytes are one character in UTF-8. A limit of 63 counted in raw bytes would refuse
    // this label, so its row passes only when the ASCII form is what gets measured.
    for (int i = 0; i < 22; ++i) cjk22 += "\xe4\xbe\x8b";
    std::string cjk70;
    // Each further repeat adds one letter to the ASCII form: 28 for 22 characters becomes 76 for
    // 70, more than the 63 a label may have.
    for (int i = 0; i < 70; ++i) cjk70 += "\xe4\xbe\x8b";
    struct Case {
        std::string address;
        std::string reason;  // empty: valid
    } cases[] = {
        // Valid forms.
        {"user@example.com", ""},
        {"user@localhost", ""},
        {"first.last+tag@sub.example.org", ""},
        {"!#$%&'*+-/=?^_`{|}~@example.com", ""},
        {"\"john doe\"@example.com", ""},
        {"\"a\\\"b\\\\c\"@example.com", ""},
        {"\"tab\there\"@example.com", ""},
        {"j\xc3\xb6rg@m\xc3\xbcller.de", ""},
        {"user@192.0.2.1", ""},
        {"user@[192.0.2.1]", ""},
        {"user@::1", ""},
        {"user@[2001:db8::1]", ""},
        {"user@[IPv6:2001:db8::1]", ""},
        {"user@[some-literal]", ""},
        {"user@xn--mller-kva.de", ""},
        {"user@\xe4\xbe\x8b.\xe6\xb5\x8b\xe8\xaf\x95", ""},
        {"user@" + cjk22 + ".cn", ""},
        {long_local + "@example.com", ""},
        {"u@" + domain254, ""},
        {"u@" + label63 + ".com", ""},
        {"u@a-b.c_d.com", ""},
        // No at sign.
        {"", "Missing domain or user"},
        {"user.example.com", "Missing domain or user"},
        {"a\r\nBcc: x.example.com", "Missing domain or user"},
        // Local part.
        {"@example.com", "Invalid email user"},
        {"a@b@example.com", "Invalid email user"},  // split at the last at sign: "a@b" is no dot-atom
        {long_local + "a@example.com", "Invalid email user"},
        {".user@example.com", "Invalid email user"},
        {"user.@example.com", "Invalid email user"},
        {"us..er@example.com", "Invalid email user"},
        {"us er@example.com", "Invalid email user"},
        {"us(er)@example.com", "Invalid email user"},
        {"\"\"@example.com", "Invalid email user"},
        {"\"unterminated@example.com", "Invalid email user"},
        {"\"a\"b\"@example.com", "Invalid email user"},
        {"\"bad\\\"@example.com", "Invalid email user"},
        {"a\r\n@example.com", "Invalid email user"},
        {"us\xc2\x85r@example.com", "Invalid email user"},      // C1 control (NEL)
        {"us\xe3\x80\x80r@example.com", "Invalid email user"},  // ideographic space
        {"\xff@example.com", "Invalid email user"},
        // Domain.
        {"user@", "Invalid email domain"},
        {"user@.com", "Invalid email domain"},
        {"user@example.", "Invalid email domain"},
        {"user@exa..mple.com", "Invalid email domain"},
        {"user@-example.com", "Invalid email domain"},
        {"user@example-.com", "Invalid email domain"},
        {"user@exa mple.com", "Invalid email domain"},
        {"user@example.com\r\nBcc: x", "Invalid email domain"},
        {"u@" + domain255, "Invalid email domain"},
        {"u@" + label63 + "b.com", "Invalid email domain"},
        {"user@[]", "Invalid email domain"},
        {"user@[a]b]", "Invalid email domain"},
        {"user@[a\\b]", "Invalid email domain"},
        {"user@[a b]", "Invalid email domain"},
        {"user@exa(mple).com", "Invalid email domain"},
        {"user@" + cjk70 + ".cn", "Invalid email domain"},
        // An IP address is the whole domain, nothing after it.
        {"eve@1.2.3.4\r\nNOOP x", "Invalid email domain"},
        {"eve@1.2.3.4 x", "Invalid email domain"},
        {"eve@::1\tx", "Invalid email domain"},
        {"eve@[1.2.3.4\r\nNOOP x]", "Invalid email domain"},
        {"eve@[::1\n]", "Invalid email domain"},
        {"eve@1.2.3.4\x7f", "Invalid email domain"},
        {"eve@1.2.3.4\xc2\x85", "Invalid email domain"},
        {"eve@example.com\xe2\x80\xa8", "Invalid email domain"},  // line separator
        {std::string("eve@1.2.3.4\0x", 13), "Invalid email domain"},
    };
    for (const auto& c : cases) {
        Status s = validate_address(c.address);
        if (c.reason.empty()) {
            EXPECT_TRUE(s.ok()) << c.address << ": " << (s.ok() ? "" : s.error());
        } else {
            // ASSERT ends the whole table here, since an accepted address has no error text to
            // compare. A valid address that is refused is only recorded above, and the loop goes
            // on.
            ASSERT_FALSE(s.ok()) << c.address;
            EXPECT_EQ(s.error(), c.reason) << c.address;
        }
    }
}

}  // namespace
}  // namespace zr::mail
