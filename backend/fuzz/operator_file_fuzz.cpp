// Files of the settings folder an operator edits: lumatrope-zirerir.cfg, the list files
// and feedback-mail.cfg, all with the same input.
#include "config/config_file.hpp"
#include "config/list_files.hpp"
#include "fuzz_target.hpp"
#include "lib/core/text.hpp"
#include "lib/feedback/feedback_mail.hpp"
#include "scratch_dir.hpp"

ZR_FUZZ_TARGET(operator_file) {
    using namespace zr;
    const std::filesystem::path& dir = fuzz::scratch_dir();
    const std::string_view text = fuzz::as_text(data, size);
    const std::filesystem::path cfg = dir / kConfigFileName;
    struct Key {
        const char* name;
        std::uint32_t fallback;
    };
    for (const Key k : {Key{"max_video_player", 2}, Key{"html_reload_minutes", 15}}) {
        // Written again for each key, because the read below may change the file and the second
        // key must meet the original input too.
        fuzz::write_whole(cfg, text);
        const std::uint32_t first = read_config_number(dir, k.name, k.fallback);
        if (is_valid_utf8(text)) {
            // Worked out from the input in memory, not from the file: the fallback holds both when
            // the key is missing and when its value is not a number that parse_u32 takes.
            std::uint32_t want = k.fallback;
            if (auto v = find_config_value(text, k.name)) want = parse_u32(*v).value_or(k.fallback);
            if (first != want) fuzz::violated("the first line of the key decides", k.name);
        } else if (first != k.fallback) {
            fuzz::violated("a file that is not UTF-8 gives the default", k.name);
        }
        // Taken after the first read, which is allowed to write; the second must then leave each
        // byte as it is.
        const std::string after_first = fuzz::read_whole(cfg);
        if (read_config_number(dir, k.name, k.fallback) != first) fuzz::violated("a second read answers the same", k.name);
        if (fuzz::read_whole(cfg) != after_first) fuzz::violated("a second read writes nothing", k.name);
    }

    fuzz::write_whole(dir / "resolutions.cfg", text);
    // Whatever the loader lets through must survive its own notation: width 1920 and height 1080
    // become "1920x1080" and must parse to an equal value.
    for (const auto& r : load_resolutions(dir)) {
        auto back = parse_resolution(std::to_string(r.width) + "x" + std::to_string(r.height));
        if (!back || !(*back == r)) fuzz::violated("a resolution reads back");
    }

    fuzz::write_whole(dir / mail::kMailConfigFileName, text);
    auto mail = mail::read_mail_config(dir);
    // A refusal is fine for any input; only an accepted configuration is held to having host,
    // mailbox and a port other than 0.
    if (mail && (mail->smtp_host.empty() || mail->feedback_mailbox.empty() || mail->smtp_port == 0)) {
        fuzz::violated("an accepted mail configuration has its keys");
    }
    return 0;
}
