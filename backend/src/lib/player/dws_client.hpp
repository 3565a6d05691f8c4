#pragma once
// Client of a player's diagnostic web server (below /api/v1): device information, file
// upload to the SD card and reboot, behind HTTP Digest. One client per command; it keeps
// the last challenge so that later requests of the same command authenticate at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/core/result.hpp"
#include "lib/model/records.hpp"
#include "lib/net/http_transport.hpp"
#include "lib/player/http_digest.hpp"
#include "platform/files.hpp"

namespace zr {

struct DwsOptions {
    // Each request as a whole: connecting, sending, receiving the reply and its body.
    std::chrono::milliseconds timeout{30000};
    // Wall clock in nanoseconds since 1970 for the multipart boundary; the system clock when unset.
    std::function<std::int64_t()> now_ns;
    // Where the proxy variables are read; the process environment when unset.
    net::EnvLookup env;
};

// Largest reply body a client reads.
inline constexpr std::size_t kDwsBodyLimit = 10 * 1024 * 1024;

// "http[s]://{ip}/api/v1", the address exactly as stored.
std::string dws_base_url(const Player& player);

// The text before and after the file's bytes in the multipart body of one "file" part; the
// boundary is "----DwsUploadBoundary{now_ns}".
std::string dws_multipart_head(std::string_view boundary, std::string_view file_name);
std::string dws_multipart_tail(std::string_view boundary);

// The bytes of one upload: text in memory, or an open file read piece by piece as the body
// goes out, its length known from the start.
struct UploadSource {
    std::string_view bytes;
    const platform::ReadFile* file = nullptr;
    // Start of the message when the file cannot be read to its end as it was opened, e.g.
    // "read background image '/x/bg.jpg'"; ": " and the cause follow.
    std::string read_failure;
};

// "HTTP {status}: {body}" with the body decoded lossily and cut after 300 characters.
std::string dws_status_message(long status, std::string_view body);

enum class DwsMethod { Get, Put };

class DwsClient {
public:
    explicit DwsClient(const Player& player, DwsOptions options = {});
    ~DwsClient();
    DwsClient(const DwsClient&) = delete;
    DwsClient& operator=(const DwsClient&) = delete;

    const std::string& base_url() const { return base_url_; }

    // The authenticated exchange; the body of a 2xx reply.
    Result<std::string> request(DwsMethod method, std::string_view path, std::optional<std::string_view> content_type,
                                std::string_view body);

    // The /info reply as JSON, whatever its shape, members in the player's order.
    Result<nlohmann::ordered_json> get_info();
    Status upload_file(std::string_view file_name, std::string_view bytes);
    Status upload_file(std::string_view file_name, const UploadSource& source);
    Status reboot();

private:
    struct Reply {
        long status = 0;
        std::optional<std::string> www_authenticate;
        std::string body;
    };
    // A request body: head, then the file (when there is one), then tail.
    struct Body {
        std::string_view head;
        const UploadSource* source = nullptr;
        std::string_view tail;
        std::uint64_t size() const;
        // Up to len bytes from offset at; 0 with failure set when the file is no longer as opened.
        std::size_t read(std::uint64_t at, char* to, std::size_t len, std::optional<std::string>& failure) const;
    };
    Result<std::string> authorization(DwsMethod method, std::string_view path);
    Result<std::string> request_body(DwsMethod method, std::string_view path,
                                     std::optional<std::string_view> content_type, const Body& body);
    Result<Reply> send(DwsMethod method, std::string_view path, std::optional<std::string_view> content_type,
                       const std::optional<std::string>& authorization, const Body& body);

    std::string base_url_;
    std::string username_;
    std::string password_;
    std::optional<digest::Challenge> challenge_;
    DwsOptions options_;
    net::HttpTransport transport_;
};

}  // namespace zr
