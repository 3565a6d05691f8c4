/*
 * Deploys a design to a player over one DwsClient: it asks for the device's info, generates the
 * script, sends the background, the overlay and then the script, and reboots the player. The first
 * failure ends the run and becomes the answer, so later steps are not tried. Progress events go
 * out along the way, and the device texts from the first reply are the result.
 */
#include "lib/player/upload.hpp"

#include <exception>
#include <memory>
#include <optional>

#include "brs_codegen/autorun.hpp"
#include "config/config_file.hpp"
#include "lib/core/text.hpp"
#include "lib/model/assets.hpp"
#include "lib/model/json_io.hpp"
#include "platform/files.hpp"

namespace zr {
namespace {

// A view, not a copy: the bytes must outlive its use.
std::string_view as_text(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// An image file to send: opened here, its bytes read as they go out.
struct ImageFile {
    std::optional<platform::ReadFile> file;
    // Points at the file member of the same object, so an ImageFile must stay where it is in
    // memory. That is why open_image makes it on the heap and hands out a unique_ptr.
    UploadSource source;
};

Result<std::unique_ptr<ImageFile>> open_image(const std::string& path, std::string what) {
    auto file = platform::ReadFile::open(path);
    // The description serves twice: as the prefix of an open failure here, and below in the source
    // as the text for a read failure.
    if (!file) return Error{what + ": " + file.error()};
    auto image = std::make_unique<ImageFile>();
    image->file = std::move(*file);
    // The address is taken only after the file was moved into its final place; taken from the
    // local variable it would dangle on return.
    image->source.file = &*image->file;
    image->source.read_failure = std::move(what);
    return image;
}

std::string text_field(const nlohmann::ordered_json& info, const char* key) {
    // Anything but an object has no fields to search, so a reply that is a list or a string gives
    // four empty texts instead of an exception.
    if (!info.is_object()) return {};
    auto it = info.find(key);
    if (it == info.end() || !it->is_string()) return {};
    // The reader let only valid UTF-8 through, so the cut falls between characters.
    return utf8_lossy(it->get_ref<const std::string&>(), kPlayerInfoTextLimit);
}

}  // namespace

void emit_upload_progress(AppHandle& app, std::string_view player_id, std::string_view stage, std::string_view message) {
    try {
        app.emit("upload:progress", to_json(UploadProgress{std::string(player_id), std::string(stage), std::string(message)}));
    } catch (const std::exception&) {
        // The page may be gone; the upload itself goes on.
    }
}

PlayerInfo player_info_from(const nlohmann::ordered_json& reply) {
    const nlohmann::ordered_json* info = &reply;
    if (reply.is_object()) {
        auto data = reply.find("data");
        if (data != reply.end() && data->is_object()) {
            auto result = data->find("result");
            // {"data":{"result":{"model":"A"}}} gives model "A" from the inner object, while
            // {"data":{}} falls back to the reply itself. A result that is there but is no object
            // is still chosen, and then all four texts are "".
            if (result != data->end()) info = &*result;
        }
    }
    return PlayerInfo{text_field(*info, "model"), text_field(*info, "serial"), text_field(*info, "bootVersion"),
                      text_field(*info, "FWVersion")};
}

Result<PlayerInfo> upload_to_player(AppHandle& app, const Design& design, const Player& player,
                                    const std::filesystem::path& settings_dir, DwsOptions options) {
    DwsClient client(player, std::move(options));
    auto progress = [&](std::string_view stage, std::string_view message) {
        emit_upload_progress(app, player.id, stage, message);
    };

    progress("connecting", "Connecting to player...");
    // This comes first because a player that does not answer then costs no compiling and no file
    // reading.
    auto reply = client.get_info();
    if (!reply) return std::move(reply).take_error();
    PlayerInfo info = player_info_from(*reply);

    progress("compiling", "Compiling BrightScript...");
    const std::uint32_t max_videos = load_max_video_player(settings_dir);
    const std::uint32_t reload_minutes = load_html_reload_minutes(settings_dir);
    // Generated before the first file is sent, so a design that gives no script leaves the
    // player's files as they were.
    auto script = generate_autorun_script(design, max_videos, reload_minutes);
    if (!script) return std::move(script).take_error();

    // The images go up whatever the layout mode; the script decides what is shown.
    if (auto name = background_file_name(design.background)) {
        // An image file is streamed from disk as it is sent; for other kinds
        // resolve_background_image makes the bytes in memory. In both branches the content is
        // obtained before the progress event, so the page is not told of an upload that cannot
        // start.
        if (design.background.kind == BackgroundKind::Image) {
            const std::string& path = design.background.image_path;
            auto image = open_image(path, "read background image '" + path + "'");
            if (!image) return std::move(image).take_error();
            progress("uploading-background", "Uploading background image...");
            ZR_TRY(client.upload_file(*name, (*image)->source));
        } else {
            auto bytes = resolve_background_image(design.background);
            if (!bytes) return std::move(bytes).take_error();
            progress("uploading-background", "Uploading background image...");
            ZR_TRY(client.upload_file(*name, as_text(*bytes)));
        }
    }
    if (auto name = overlay_file_name(design.overlay)) {
        const std::string& path = design.overlay.image_path;
        auto image = open_image(path, "read overlay image '" + path + "'");
        if (!image) return std::move(image).take_error();
        progress("uploading-overlay", "Uploading overlay image...");
        ZR_TRY(client.upload_file(*name, (*image)->source));
    }

    progress("uploading-script", "Uploading autorun.brs...");
    // The script follows the images it refers to: when an image fails to go up, the player has not
    // yet been given the new script.
    ZR_TRY(client.upload_file("autorun.brs", *script));

    progress("rebooting", "Rebooting player...");
    // Last, once the files are in place. If it fails the upload is reported as failed although the
    // files have already been sent.
    ZR_TRY(client.reboot());

    progress("done", "Upload complete.");
    return info;
}

Result<nlohmann::ordered_json> test_connection(const Player& player, DwsOptions options) {
    DwsClient client(player, std::move(options));
    return client.get_info();
}

}  // namespace zr
