/*
 * Runs uploads against a FakePlayer and checks them from both ends: the progress events collected
 * by HeadlessApp and the requests the fake recorded. The helpers build a small valid design and
 * player for tests to vary, and reduce the records to lists of stages and files. Most tests call
 * upload_to_player directly, while the last goes through the command table with JSON arguments.
 * Image files and operator settings have to be on disk before the upload starts. A login takes two
 * requests, one to get the challenge and one to answer it, and the request counts build on that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "brs_codegen/autorun.hpp"
#include "fakes/fake_player.hpp"
#include "lib/commands/command.hpp"
#include "lib/commands/headless_app.hpp"
#include "lib/model/assets.hpp"
#include "lib/model/json_io.hpp"
#include "lib/player/upload.hpp"
#include "support/command_call.hpp"
#include "support/files.hpp"
#include "support/json_text.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::write_file;

using test::call_command;
using test::FakePlayer;
using test::FakePlayerReply;
using test::FakePlayerRequest;

// A FakePlayer with its default configuration accepts these credentials. Tests of a refused login
// change the password on the fake's side instead.
Player player_at(const std::string& address, std::string id = "player-7") {
    Player p;
    p.id = std::move(id);
    p.name = "Foyer";
    p.ip = address;
    p.dws_username = "admin";
    p.dws_password = "s3cret";
    return p;
}

// The background is left at its default, a colour that is uploaded as bg.png, and no overlay is
// uploaded. An unchanged design therefore sends two files, bg.png and autorun.brs.
Design base_design() {
    Design d;
    d.id = "d-1";
    d.name = "Lobby";
    Widget w;
    w.id = "w-1";
    w.width = 640;
    w.height = 360;
    w.url = "https://example.org/menu";
    d.widgets.push_back(w);
    return d;
}

// Picks one player's stages, so two uploads sharing an app can be told apart. The event name is
// checked for the other player's events as well.
std::vector<std::string> stages(const HeadlessApp& app, const std::string& player_id) {
    std::vector<std::string> out;
    for (const auto& [event, payload] : app.emitted()) {
        EXPECT_EQ(event, "upload:progress");
        if (payload["playerId"] == player_id) out.push_back(payload["stage"].get<std::string>());
    }
    return out;
}

// The files that reached the player, by name, in order.
std::vector<std::pair<std::string, std::string>> uploads(const FakePlayer& fake) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : fake.requests()) {
        // A PUT sent without accepted credentials did not deliver its file and is left out.
        if (r.path() != "/api/v1/files/sd" || !r.authorized) continue;
        auto part = test::parse_upload(r);
        // ASSERT_TRUE returns without a value and cannot be used in a function that returns one,
        // hence the separate test below.
        EXPECT_TRUE(part.has_value());
        if (part) out.emplace_back(part->file_name, part->bytes);
    }
    return out;
}

std::vector<std::string> names(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.first);
    return out;
}

// The temporary directory serves both as the settings directory and as the place for image files.
// GoogleTest builds a new fixture for each test, so a settings file written by one is not seen by
// another.
class UploadTest : public ::testing::Test {
protected:
    DwsOptions quick() {
        DwsOptions o;
        o.timeout = std::chrono::milliseconds(5000);
        return o;
    }
    test::TempDir settings;
};

TEST_F(UploadTest, FullSequenceWithBothImages) {
    FakePlayer fake;
    HeadlessApp app;
    Design d = base_design();
    d.background.kind = BackgroundKind::Color;
    d.background.color = "#FF000080";
    d.overlay.kind = OverlayKind::Image;
    d.overlay.image_path = (settings / "overlay-1.png").string();
    // The length is spelled out because the text has a zero byte in it, where a plain C string
    // would end. 22 also takes in the literal's own closing zero.
    write_file(d.overlay.image_path, std::string("\x89PNG overlay bytes\0\r\n", 22));

    auto info = upload_to_player(app, d, player_at(fake.address()), settings.path(), quick());
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(*info, (PlayerInfo{"XT1144", "D7E8F9000123", "8.5.36", "8.5.47"}));

    const auto events = app.emitted();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"connecting", "Connecting to player..."},
        {"compiling", "Compiling BrightScript..."},
        {"uploading-background", "Uploading background image..."},
        {"uploading-overlay", "Uploading overlay image..."},
        {"uploading-script", "Uploading autorun.brs..."},
        {"rebooting", "Rebooting player..."},
        {"done", "Upload complete."},
    };
    // Checked first, since the loop reads events by the index of the expected list.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].first, "upload:progress");
        EXPECT_EQ(events[i].second.dump(), R"({"playerId":"player-7","stage":")" + expected[i].first + R"(","message":")" +
                                               expected[i].second + R"("})");
    }

    auto files = uploads(fake);
    ASSERT_EQ(names(files), (std::vector<std::string>{"bg.png", "overlay.png", "autorun.brs"}));
    // The expected pixel comes from the resolver itself; the PNG check below does not depend on
    // it.
    auto pixel = resolve_background_image(d.background);
    ASSERT_TRUE(pixel.ok());
    EXPECT_EQ(files[0].second, std::string(pixel->begin(), pixel->end()));
    EXPECT_EQ(files[0].second.substr(1, 3), "PNG");
    EXPECT_EQ(files[1].second, std::string("\x89PNG overlay bytes\0\r\n", 22));
    // 2 and 15 are the video player limit and the reload minutes in force when the settings
    // directory holds no configuration file.
    auto script = generate_autorun_script(d, 2, 15);
    ASSERT_TRUE(script.ok());
    EXPECT_EQ(files[2].second, *script);

    auto reqs = fake.requests();
    // Two requests for the login, three files and the reboot.
    ASSERT_EQ(reqs.size(), 6u);
    EXPECT_EQ(reqs.back().target, "/api/v1/control/reboot");
    EXPECT_TRUE(reqs.back().authorized);
}

// The image files go out as they are on disk, with their length up front.
TEST_F(UploadTest, ImageFilesByteForByte) {
    FakePlayer fake;
    HeadlessApp app;
    // Three bytes over 4 MiB, so reading in blocks of a power of two ends on a short block.
    std::string photo(4 * 1024 * 1024 + 3, '\0');
    // The cast keeps the low byte: i = 1 gives 40503 >> 7 = 316, stored as 60. Varying bytes make
    // a lost, repeated or swapped block visible, which a constant fill would hide.
    for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<char>((i * 40503u) >> 7);
    // Starts at offset 11, so its content differs from the photo's beginning and mixing up the two
    // files would show.
    const std::string overlay = photo.substr(11, 300001);
    Design d = base_design();
    d.background = Background{BackgroundKind::Image, "#000000", (settings / "photo.jpeg").string(), 3, ""};
    d.overlay = Overlay{OverlayKind::Image, (settings / "ov.png").string(), "", 0, 0, 10, 10};
    write_file(d.background.image_path, photo);
    write_file(d.overlay.image_path, overlay);

    auto info = upload_to_player(app, d, player_at(fake.address()), settings.path(), quick());
    ASSERT_TRUE(info.ok()) << info.error();
    auto files = uploads(fake);
    ASSERT_EQ(names(files), (std::vector<std::string>{"bg.jpg", "overlay.png", "autorun.brs"}));
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes.
    EXPECT_TRUE(files[0].second == photo);
    EXPECT_TRUE(files[1].second == overlay);
    for (const auto& r : fake.requests()) {
        if (r.method == "PUT") {
            // The header must count the whole multipart body, not just the file. The loop covers
            // the reboot request too, as that is also a PUT.
            EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size())) << r.target;
        }
    }
}

// The kind of background or overlay decides what is sent, not the layout mode: an image overlay
// goes up even in background mode, and a colour even in neither mode. An Html overlay is not sent
// although its image path names an existing file, and a path of blanks counts as no image.
TEST_F(UploadTest, WhichAssetsGoUp) {
    // The upper-case extension is part of the test: it must still give bg.jpg on the player.
    write_file(settings / "photo.JPEG", "jpeg bytes");
    write_file(settings / "over.png", "overlay");
    struct Case {
        const char* name;
        BackgroundKind background;
        std::string background_path;
        OverlayKind overlay;
        std::string overlay_path;
        LayoutMode mode;
        std::vector<std::string> stages;
        std::vector<std::string> files;
    } cases[] = {
        {"html both", BackgroundKind::Html, "", OverlayKind::Html, (settings / "over.png").string(), LayoutMode::Background,
         {"connecting", "compiling", "uploading-script", "rebooting", "done"},
         {"autorun.brs"}},
        {"colour in neither mode", BackgroundKind::Color, "", OverlayKind::Image, "", LayoutMode::Neither,
         {"connecting", "compiling", "uploading-background", "uploading-script", "rebooting", "done"},
         {"bg.png", "autorun.brs"}},
        {"jpeg image, blank overlay path", BackgroundKind::Image, (settings / "photo.JPEG").string(), OverlayKind::Image, " \t ",
         LayoutMode::Overlay,
         {"connecting", "compiling", "uploading-background", "uploading-script", "rebooting", "done"},
         {"bg.jpg", "autorun.brs"}},
        {"image overlay in background mode", BackgroundKind::Html, "", OverlayKind::Image, (settings / "over.png").string(),
         LayoutMode::Background,
         {"connecting", "compiling", "uploading-overlay", "uploading-script", "rebooting", "done"},
         {"overlay.png", "autorun.brs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, because both keep collecting and the lists below are compared whole.
        FakePlayer fake;
        HeadlessApp app;
        Design d = base_design();
        d.background.kind = c.background;
        d.background.image_path = c.background_path;
        // Set in every case, so the Html kinds have an address and the image cases show that it
        // does not get in their way.
        d.background.html_url = "https://example.org/bg";
        d.overlay.kind = c.overlay;
        d.overlay.image_path = c.overlay_path;
        d.overlay.html_url = "https://example.org/over";
        d.layout_mode = c.mode;
        auto info = upload_to_player(app, d, player_at(fake.address()), settings.path(), quick());
        ASSERT_TRUE(info.ok()) << info.error();
        EXPECT_EQ(stages(app, "player-7"), c.stages);
        auto files = uploads(fake);
        EXPECT_EQ(names(files), c.files);
        if (c.files[0] == "bg.jpg") {
            EXPECT_EQ(files[0].second, "jpeg bytes");
        }
    }
}

TEST_F(UploadTest, FailuresEndTheSequenceWithTheirMessage) {
    const std::string missing = (settings / "gone.png").string();
    // setup spoils either the design or the fake's configuration. stages and requests then show
    // how far the run came: the login makes 2 requests, and each file or reboot sent adds one. A
    // failure adds no stage of its own, so the list ends with the last one announced.
    struct Case {
        const char* name;
        std::function<void(Design&, FakePlayer::Config&)> setup;
        std::vector<std::string> stages;
        std::string message;
        std::size_t requests;
    } cases[] = {
        {"missing background file",
         [&](Design& d, FakePlayer::Config&) {
             // The file is read before its stage is announced, so the stages stop at compiling and
             // nothing has been uploaded.
             d.background.kind = BackgroundKind::Image;
             d.background.image_path = missing;
         },
         {"connecting", "compiling"}, "read background image '" + missing + "': No such file or directory (os error 2)", 2},
        {"unreadable colour",
         [](Design& d, FakePlayer::Config&) { d.background.color = "#0f0"; },
         {"connecting", "compiling"}, "invalid color '#0f0': expected #RRGGBB or #RRGGBBAA", 2},
        {"missing overlay file",
         [&](Design& d, FakePlayer::Config&) {
             // The overlay is read after the background went up, hence the third request. A design
             // that does not compile fails earlier, before any file is sent.
             d.overlay.kind = OverlayKind::Image;
             d.overlay.image_path = missing;
         },
         {"connecting", "compiling", "uploading-background"}, "read overlay image '" + missing + "': No such file or directory (os error 2)", 3},
        {"design that does not compile",
         [](Design& d, FakePlayer::Config&) { d.target_width = 0; },
         {"connecting", "compiling"}, "target resolution must be non-zero", 2},
        {"player refuses an upload",
         [](Design&, FakePlayer::Config& cfg) { cfg.replies["/files/sd"] = FakePlayerReply{507, {}, "card full"}; },
         {"connecting", "compiling", "uploading-background"}, "HTTP 507: card full", 3},
        {"reboot fails",
         [](Design&, FakePlayer::Config& cfg) { cfg.replies["/control/reboot"] = FakePlayerReply{500, {}, "busy"}; },
         {"connecting", "compiling", "uploading-background", "uploading-script", "rebooting"}, "HTTP 500: busy", 5},
        {"wrong password",
         [](Design&, FakePlayer::Config& cfg) { cfg.password = "other"; },
         {"connecting"}, "authentication failed (invalid DWS username or password)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Design d = base_design();
        FakePlayer::Config cfg;
        // Has to run before the fake is constructed from cfg.
        c.setup(d, cfg);
        FakePlayer fake(cfg);
        HeadlessApp app;
        auto info = upload_to_player(app, d, player_at(fake.address()), settings.path(), quick());
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error(), c.message);
        EXPECT_EQ(stages(app, "player-7"), c.stages);
        EXPECT_EQ(fake.requests().size(), c.requests);
    }
}

TEST_F(UploadTest, OperatorSettingsReachTheGenerator) {
    Design d = base_design();
    // Three windows are one more than the limit of 2 that applies without a configuration file.
    for (int i = 0; i < 3; ++i) {
        VideoWindow v;
        v.id = "v-" + std::to_string(i);
        v.width = 320;
        v.height = 180;
        v.source_url = "rtsp://127.0.0.1/cam" + std::to_string(i);
        d.videos.push_back(v);
    }
    // Supplies the expected error text, so the upload must pass the generator's message on
    // unchanged.
    auto too_many = generate_autorun_script(d, 2, 15);
    ASSERT_FALSE(too_many.ok());
    {
        FakePlayer fake;
        HeadlessApp app;
        auto info = upload_to_player(app, d, player_at(fake.address()), settings.path(), quick());
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error(), too_many.error());
    }
    // Written between two uploads in one process: the second must pick up the new values, so they
    // cannot be kept from the first.
    write_file(settings / "lumatrope-zirerir.cfg", "max_video_player=3\nhtml_reload_minutes=7\n");
    FakePlayer fake;
    HeadlessApp app;
    ASSERT_TRUE(upload_to_player(app, d, player_at(fake.address()), settings.path(), quick()).ok());
    auto script = generate_autorun_script(d, 3, 7);
    ASSERT_TRUE(script.ok());
    // The script is the last file to go up. Comparing it with 3 and 7 shows that both settings
    // arrived.
    EXPECT_EQ(uploads(fake).back().second, *script);
}

TEST_F(UploadTest, DeviceTextsFromTheInfoReply) {
    // The fields are read from data.result when it exists and from the top level otherwise, with
    // no mixing: a result without a model gives an empty model even though the top level has one.
    // Values that are not strings, and replies that are not objects, give empty texts instead of
    // an error.
    struct Case {
        std::string reply;
        PlayerInfo info;
    } cases[] = {
        {R"({"data":{"result":{"model":"XD234","serial":"S1","bootVersion":"b","FWVersion":"f"}},"model":"top"})",
         {"XD234", "S1", "b", "f"}},
        {R"({"model":"XT5","serial":"S2","bootVersion":"b2","FWVersion":"f2"})", {"XT5", "S2", "b2", "f2"}},
        {R"({"data":{"model":"XT5"},"model":"top","serial":"S3"})", {"top", "S3", "", ""}},
        {R"({"data":{"result":{"serial":"S4"}},"model":"top"})", {"", "S4", "", ""}},
        {R"({"model":"XT5","serial":123,"bootVersion":null,"FWVersion":{"v":1}})", {"XT5", "", "", ""}},
        {R"({"data":"x","model":"M"})", {"M", "", "", ""}},
        {R"(["model"])", {"", "", "", ""}},
        {R"("XT1144")", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player_info_from(nlohmann::ordered_json::parse(c.reply)), c.info) << c.reply;
    }
}

TEST_F(UploadTest, OverlongDeviceTextsAreCutBetweenCharacters) {
    // 255 letters, then a two-byte character, then more: the cut keeps that character whole.
    const std::string model = std::string(255, 'm') + "\xC3\xA9" + std::string(1 << 16, 'm');
    // Texts are limited to 256 bytes, but a character that starts within the limit is kept whole.
    // The model's two-byte character takes bytes 255 and 256, counted from 0, so 257 bytes remain.
    FakePlayer::Config cfg;
    cfg.info_body = nlohmann::ordered_json{{"data", {{"result", {{"model", model},
                                                                  {"serial", std::string(1 << 20, 's')},
                                                                  {"bootVersion", std::string(256, 'b')},
                                                                  {"FWVersion", "8.5.47"}}}}}}.dump();
    FakePlayer fake(cfg);
    HeadlessApp app;
    auto info = upload_to_player(app, base_design(), player_at(fake.address()), settings.path(), quick());
    ASSERT_TRUE(info.ok()) << info.error();
    // Sizes first, so that a failure does not print a megabyte.
    ASSERT_EQ(info->model.size(), 257u);
    // Plain letters are cut at exactly 256.
    ASSERT_EQ(info->unique_id.size(), 256u);
    EXPECT_EQ(info->model, std::string(255, 'm') + "\xC3\xA9");
    EXPECT_EQ(info->unique_id, std::string(256, 's'));
    // A text of just the limit's length comes through uncut.
    EXPECT_EQ(info->boot_version, std::string(256, 'b'));
    EXPECT_EQ(info->os_version, "8.5.47");
}

TEST_F(UploadTest, TestConnectionAnswersTheWholeReply) {
    FakePlayer fake;
    auto reply = test_connection(player_at(fake.address()), quick());
    ASSERT_TRUE(reply.ok()) << reply.error();
    // The reply comes back whole and in its own key order, unlike the four fields an upload
    // returns.
    EXPECT_EQ(reply->dump(), FakePlayer::Config{}.info_body);
    EXPECT_EQ(fake.requests().size(), 2u);

    FakePlayer::Config cfg;
    // The fake now expects another password than the one player_at sends.
    cfg.password = "other";
    FakePlayer refusing(cfg);
    auto refused = test_connection(player_at(refusing.address()), quick());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "authentication failed (invalid DWS username or password)");
}

TEST_F(UploadTest, TwoUploadsAtOnceKeepTheirOwnOrder) {
    FakePlayer::Config slow;
    // Slows down each player so that the two runs overlap.
    slow.delay = std::chrono::milliseconds(20);
    FakePlayer a(slow);
    // The realm goes into the hash, so answering one player with the other's challenge would give
    // a wrong response.
    slow.realm = "Other";
    FakePlayer b(slow);
    HeadlessApp app;
    Design d = base_design();
    // Starts as a failure, so a thread that did not store its result cannot pass for a success.
    Result<PlayerInfo> ra = fail("not run"), rb = fail("not run");
    std::thread ta([&] { ra = upload_to_player(app, d, player_at(a.address(), "player-a"), settings.path(), quick()); });
    std::thread tb([&] { rb = upload_to_player(app, d, player_at(b.address(), "player-b"), settings.path(), quick()); });
    // Both threads write to locals of this test, so they must be finished before anything is read
    // or goes out of scope.
    ta.join();
    tb.join();
    ASSERT_TRUE(ra.ok()) << ra.error();
    ASSERT_TRUE(rb.ok()) << rb.error();
    const std::vector<std::string> order = {"connecting", "compiling", "uploading-background", "uploading-script", "rebooting", "done"};
    EXPECT_EQ(stages(app, "player-a"), order);
    EXPECT_EQ(stages(app, "player-b"), order);
    // Both players share one app; the total shows that no event was lost or sent under a third id.
    EXPECT_EQ(app.emitted().size(), 2 * order.size());
    for (const FakePlayer* f : {&a, &b}) {
        EXPECT_EQ(names(uploads(*f)), (std::vector<std::string>{"bg.png", "autorun.brs"}));
        // One challenge per client: only each run's first request went without credentials.
        auto reqs = f->requests();
        // Two login requests, the background, the script and the reboot.
        ASSERT_EQ(reqs.size(), 5u);
        EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](const auto& r) { return !r.authorized; }), 1);
    }
}

// Through the command table: argument decoding, the answer's JSON and the events.
TEST_F(UploadTest, Commands) {
    EXPECT_EQ(command_table().find("upload_to_player")->thread, CommandThread::Task);
    EXPECT_EQ(command_table().find("test_connection")->thread, CommandThread::Task);
    Runtime rt;
    rt.settings_dir = settings.path();
    // A fixed clock makes the multipart boundary predictable: 42 reappears at its end in the check
    // below.
    rt.now_ns = [] { return std::int64_t{42}; };
    rt.spawn_task = [](std::function<void()> f) { std::thread(std::move(f)).detach(); };
    FakePlayer fake;
    Json player = {{"id", "player-9"}, {"name", "Hall"}, {"ip", fake.address()}, {"dwsUsername", "admin"}, {"dwsPassword", "s3cret"}};
    Json design = Json::parse(test::write_compact(to_json(base_design())));

    HeadlessApp app;
    Answer ok = call_command("upload_to_player", {{"design", design}, {"player", player}}, app, rt);
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->dump(), R"({"model":"XT1144","uniqueId":"D7E8F9000123","bootVersion":"8.5.36","osVersion":"8.5.47"})");
    // Six stages, as the base design has no overlay to upload.
    EXPECT_EQ(stages(app, "player-9").size(), 6u);
    // Index 2 is the first file, after the two login requests.
    EXPECT_EQ(test::parse_upload(fake.requests()[2])->boundary, "----DwsUploadBoundary42");
    // compile_design must return the very script that the upload sent.
    Answer compiled = call_command("compile_design", {{"design", design}}, app, rt);
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_EQ(uploads(fake).back(), std::make_pair(std::string("autorun.brs"), compiled->get<std::string>()));

    Answer info = call_command("test_connection", {{"player", player}}, app, rt);
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->dump(), FakePlayer::Config{}.info_body);

    // Arguments that do not decode are answered before anything is sent or emitted.
    fake.clear_requests();
    HeadlessApp quiet;
    // With both arguments wrong, the message names design, so that one is decoded first. The text
    // "true" is not converted to a boolean, and a missing argument is reported differently from a
    // missing field inside one.
    struct Bad {
        std::string command;
        Json args;
        std::string message;
    } bad[] = {
        {"upload_to_player", {{"design", 5}, {"player", 5}},
         "invalid args `design` for command `upload_to_player`: invalid type: integer `5`, expected struct Design"},
        {"upload_to_player", {{"design", design}, {"player", {{"id", "p"}}}},
         "invalid args `player` for command `upload_to_player`: missing field `name`"},
        {"upload_to_player", {{"player", player}},
         "invalid args `design` for command `upload_to_player`: command upload_to_player missing required key design"},
        {"test_connection", {{"player", {{"id", "p"}, {"name", "n"}, {"ip", fake.address()}, {"https", "true"}, {"dwsUsername", "u"}, {"dwsPassword", ""}}}},
         "invalid args `player` for command `test_connection`: invalid type: string \"true\", expected a boolean"},
    };
    for (const auto& b : bad) {
        Answer r = call_command(b.command, b.args, quiet, rt);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), b.message);
    }
    EXPECT_TRUE(quiet.emitted().empty());
    EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace zr
