#pragma once
// The feedback e-mail: the form's payload, the attachments and a copy of the settings in
// one message, submitted to the maker's feedback mailbox.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/core/result.hpp"
#include "lib/model/records.hpp"

namespace zr::mail {

inline constexpr std::string_view kMailConfigFileName = "feedback-mail.cfg";
inline constexpr std::string_view kFeedbackMailboxName = "Lumatrope Zirerir";

// The installation's mail account, read from feedback-mail.cfg in the settings folder.
struct FeedbackMailConfig {
    std::string smtp_host;
    std::string feedback_mailbox;
    std::string smtp_user;
    std::string smtp_password;
    std::uint16_t smtp_port = 465;  // key smtp_port, optional
};

// Fails, naming the file, when it cannot be read or lacks one of the four keys.
Result<FeedbackMailConfig> read_mail_config(const std::filesystem::path& settings_dir);

struct ComposedMail {
    std::string message;
    std::string envelope_from;
};

// Validates the addresses and builds the whole message; settings is the stored settings
// value, copied with every player's dwsPassword emptied.
Result<ComposedMail> compose_feedback(const FeedbackPayload& payload, std::string_view feedback_mailbox,
                                      const nlohmann::json& settings, std::string_view boundary,
                                      std::int64_t unix_seconds);

// The settings attachment's text: passwords emptied, two-space pretty JSON, keys sorted.
std::string settings_attachment(nlohmann::json settings);

// 40 characters drawn uniformly from A-Z, a-z and 0-9.
std::string random_boundary();

// What the tests replace: the trusted roots, the time-out.
struct SendSeams {
    std::string ca_file;  // empty: the system's roots
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
};

// Reads the configuration and the settings, composes, then submits; null on acceptance.
Status send_feedback(const FeedbackPayload& payload, const std::filesystem::path& settings_dir,
                     std::int64_t unix_seconds, const SendSeams& seams = {});

}  // namespace zr::mail
