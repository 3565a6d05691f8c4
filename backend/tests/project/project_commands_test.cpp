/*
 * Runs the project and image-picker commands by name through a command table, against a headless
 * app whose file dialogs are answered in advance. An Env holds that setup: a test queues a dialog
 * answer where the command will ask for one, makes the call, and checks the JSON answer or the
 * exact error text. The fixed clock makes the names of copied pictures predictable, and the
 * settings folder starts out absent, so a test can also see that nothing was created. Two tests go
 * through the headless driver instead, where the ProgramData variable leads to the picture store
 * and the clock is real.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <sys/stat.h>

#include "lib/commands/headless_app.hpp"
#include "lib/project/project_file.hpp"
#include "support/command_call.hpp"
#include "support/env_var.hpp"
#include "support/files.hpp"
#include "support/json_text.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::command_output;
using test::read_file;
using test::shell_quote;
using test::write_compact;
using test::write_file;

namespace fs = std::filesystem;

// Only id, name and background are given; the other fields come back as defaults. The colon, slash
// and question mark in the name give the suggested file name something to replace.
const Json kDesign = Json::parse(R"({"id":"d-1","name":"Lobby: main/north?","background":{"kind":"color","color":"#336699"}})");

// The clock callback points at this object and reads clock at the moment of the call, so an Env
// must stay where it was built: a copy would still read the first one's clock.
struct Env {
    test::TempDir dir;
    HeadlessApp app;
    Runtime rt;
    std::int64_t clock = 1000;
    CommandTable table;
    Env() {
        rt.settings_dir = dir / "settings";
        rt.now_ns = [this] { return clock; };
        register_project_commands(table);
    }
    // Gives the path without creating it. Copies from the pickers and from opened projects both
    // land here.
    fs::path store() const { return backgrounds_dir_of(rt); }
    static fs::path backgrounds_dir_of(const Runtime& r) { return r.settings_dir / "backgrounds"; }
    // One answer serves one dialog and has to be queued before the call that opens it. An empty
    // optional is a cancelled dialog, which is not the same as queuing nothing.
    void answer_dialog(std::optional<fs::path> p) { app.scripted_dialogs().push(std::move(p)); }
    Answer call(const std::string& name, Json args = Json::object()) {
        return test::call_command(name, std::move(args), app, rt, table);
    }
};

TEST(ProjectCommands, AllRunAsTasks) {
    CommandTable t;
    register_project_commands(t);
    for (const char* name : {"save_project", "save_project_to", "load_project", "load_project_from", "pick_background_image",
                             "pick_overlay_image"}) {
        const auto* e = t.find(name);
        // Fatal, because the next line reads through e.
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->thread, CommandThread::Task) << name;
    }
}

TEST(ProjectCommands, SaveThroughTheDialogAndOpenAgain) {
    Env env;
    const fs::path chosen = env.dir / "chosen.sig";
    env.answer_dialog(chosen);
    auto saved = env.call("save_project", {{"design", kDesign}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    // save_project answers with the path from the dialog, while save_project_to, whose caller
    // already has the path, answers null.
    EXPECT_EQ(*saved, OrderedJson(chosen.string()));
    auto req = env.app.scripted_dialogs().requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_TRUE(req[0].save);
    // The three characters that file names may not hold become underscores, one for one, and the
    // space after the colon stays.
    EXPECT_EQ(req[0].initial_name, "Lobby_ main_north_.sig");
    ASSERT_EQ(req[0].filters.size(), 1u);
    EXPECT_EQ(req[0].filters[0].name, "Lumatrope Zirerir Project");
    EXPECT_EQ(req[0].filters[0].extensions, std::vector<std::string>{"sig"});

    env.answer_dialog(chosen);
    auto opened = env.call("load_project");
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto open_req = env.app.scripted_dialogs().requests().back();
    EXPECT_FALSE(open_req.save);
    EXPECT_EQ(open_req.filters[0].name, "Lumatrope Zirerir Project");
    EXPECT_EQ((*opened)["path"], chosen.string());
    const OrderedJson& d = (*opened)["design"];
    EXPECT_EQ(d["name"], "Lobby: main/north?");
    EXPECT_EQ(d["background"]["kind"], "color");
    // A colour background is saved as a rendered bg.png, and opening copies that entry into the
    // store. The name joins the picture's role and the clock, so 1000 gives background-1000.png,
    // and the kind stays color although a path is now set.
    EXPECT_EQ(d["background"]["imagePath"], (env.store() / "background-1000.png").string());
    // kDesign has three top-level keys; the other eight are defaults filled in on the way.
    EXPECT_EQ(d.size(), 11u);
    EXPECT_TRUE(fs::exists(env.store() / "background-1000.png"));
}

// Cancelling counts as success with a null answer, so a caller has to look for null before using
// the result.
TEST(ProjectCommands, CancelledDialogsAnswerNull) {
    Env env;
    for (const char* name : {"load_project", "pick_background_image", "pick_overlay_image"}) {
        env.answer_dialog(std::nullopt);
        auto r = env.call(name);
        ASSERT_TRUE(r.ok()) << name;
        EXPECT_TRUE(r->is_null()) << name;
    }
    env.answer_dialog(std::nullopt);
    auto r = env.call("save_project", {{"design", kDesign}});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->is_null());
    // After four cancelled dialogs the settings folder is still absent: the store may be prepared
    // only once a file has been chosen.
    EXPECT_FALSE(fs::exists(env.rt.settings_dir));
}

TEST(ProjectCommands, Failures) {
    Env env;
    const fs::path file = env.dir / "plain.txt";
    write_file(file, "not a project");
    const fs::path gone = env.dir / "gone.sig";
    const fs::path keep = env.dir / "keep.sig";
    write_file(keep, "the old project");
    Json missing_image = kDesign;
    missing_image["background"] = {{"kind", "image"}, {"imagePath", (env.dir / "gone.png").string()}};
    const std::string gone_png = "read background image '" + (env.dir / "gone.png").string() +
                                 "': No such file or directory (os error 2)";
    // Neither would ever answer if it were read: no writer comes, and the device has no end.
    const fs::path fifo = env.dir / "pipe.sig";
    // The .png names get both files past the pickers' extension check, so it is the file type that
    // is refused. The device is reached through a link, which shows that the type is taken from
    // the link's target.
    const fs::path fifo_png = env.dir / "pipe.png";
    const fs::path device_png = env.dir / "zero.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifo_png.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device_png);

    struct Case {
        const char* what;
        std::string command;
        Json args;
        // Empty means no answer is queued: the path comes from the arguments, or the command fails
        // before it asks.
        std::optional<fs::path> dialog;
        std::string message;
    };
    // The first three cases fail while the arguments are read, so nothing is written to /x.sig.
    // The case with a path under a file uses plain.txt as if it were a folder, hence error 20.
    // Both cases with a missing picture aim at keep.sig, whose old text is compared after the
    // loop.
    const Case cases[] = {
        {"design argument", "save_project", {{"design", {{"name", "n"}}}}, std::nullopt,
         "invalid args `design` for command `save_project`: missing field `id`"},
        {"design type", "save_project_to", {{"design", 5}, {"path", "/x.sig"}}, std::nullopt,
         "invalid args `design` for command `save_project_to`: invalid type: integer `5`, expected struct Design"},
        {"path argument", "save_project_to", {{"design", kDesign}}, std::nullopt,
         "invalid args `path` for command `save_project_to`: command save_project_to missing required key path"},
        {"image gone after the dialog", "save_project", {{"design", missing_image}}, keep, gone_png},
        {"image gone, given path", "save_project_to", {{"design", missing_image}, {"path", keep.string()}}, std::nullopt,
         gone_png},
        {"path under a file", "save_project_to", {{"design", kDesign}, {"path", (file / "p.sig").string()}}, std::nullopt,
         "write " + (file / "p.sig").string() + ": Not a directory (os error 20)"},
        {"open a missing file", "load_project_from", {{"path", gone.string()}}, std::nullopt,
         "read " + gone.string() + ": No such file or directory (os error 2)"},
        {"open through the dialog", "load_project", Json::object(), gone,
         "read " + gone.string() + ": No such file or directory (os error 2)"},
        {"open a folder", "load_project_from", {{"path", env.dir.path().string()}}, std::nullopt,
         "read " + env.dir.path().string() + ": Is a directory (os error 21)"},
        {"not an archive", "load_project_from", {{"path", file.string()}}, std::nullopt,
         "not a valid project file: Not a zip archive"},
        {"open a pipe", "load_project_from", {{"path", fifo.string()}}, std::nullopt,
         "read " + fifo.string() + ": not a regular file"},
        {"open a device", "load_project", Json::object(), fs::path("/dev/zero"), "read /dev/zero: not a regular file"},
        {"pick a pipe", "pick_background_image", Json::object(), fifo_png, "copy background image: not a regular file"},
        {"pick a device", "pick_overlay_image", Json::object(), device_png, "copy overlay image: not a regular file"},
    };
    // Five cases queue a dialog answer: one save, two opens and the two pickers. The request count
    // after the loop has to match, so a new case with a dialog must raise it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dialog) env.answer_dialog(*c.dialog);
        auto r = env.call(c.command, c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
    }
    // An argument fault opens no dialog; failed saves leave the old file whole.
    EXPECT_EQ(env.app.scripted_dialogs().requests().size(), 5u);
    EXPECT_EQ(read_file(keep), "the old project");
    EXPECT_FALSE(fs::exists(gone));
}

// The system would stop at the NUL and act on the shorter path: a.sig, or a.png holding PNG
// bytes saved as bg.jpg. Such paths are refused before any file is touched.
TEST(ProjectCommands, PathsHoldingNulAreRefused) {
    Env env;
    // Built by count, because a string made from a literal NUL would end there and be empty.
    const std::string nul(1, '\0');
    const std::string real = (env.dir / "real.sig").string();
    // real.sig exists so that a load cut short at the NUL would succeed; a failure below can then
    // come only from the refusal.
    ASSERT_TRUE(env.call("save_project_to", {{"design", kDesign}, {"path", real}}).ok());
    write_file(env.dir / "a.png", "\x89PNG");
    Json nul_image = kDesign;
    nul_image["background"] = {{"kind", "image"}, {"imagePath", (env.dir / "a.png").string() + nul + ".jpg"}};
    // Two wrong readings are possible: stopping at the NUL gives a.sig, and folding away the two
    // dots gives b.sig. The end of the test checks for both.
    const std::string save_to = (env.dir / "a.sig").string() + nul + "/../b.sig";
    const std::string cause = ": path contains a NUL character";
    struct Case {
        const char* what;
        std::string command;
        Json args;
        std::string message;
    };
    const Case cases[] = {
        {"save to", "save_project_to", {{"design", kDesign}, {"path", save_to}}, "write " + save_to + cause},
        {"open", "load_project_from", {{"path", real + nul + "junk"}}, "read " + real + nul + "junk" + cause},
        {"image path", "save_project_to", {{"design", nul_image}, {"path", (env.dir / "c.sig").string()}},
         "read background image '" + (env.dir / "a.png").string() + nul + ".jpg'" + cause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = env.call(c.command, c.args);
        ASSERT_FALSE(r.ok());
        // Both sides are strings with a length, so the NUL and the text behind it are compared
        // too: the message has to carry the full path.
        EXPECT_EQ(r.error(), c.message);
    }
    for (const char* name : {"a.sig", "b.sig", "c.sig"}) EXPECT_FALSE(fs::exists(env.dir / name)) << name;
}

TEST(ProjectCommands, SaveToGivenPathUnchanged) {
    Env env;
    const fs::path target = env.dir / "no-extension";
    // A megabyte of old content, because remains of it behind a shorter archive could spoil the
    // project when it is opened again.
    write_file(target, std::string(1 << 20, 'x'));
    auto r = env.call("save_project_to", {{"design", kDesign}, {"path", target.string()}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(read_file(target).substr(0, 2), "PK");
    auto opened = env.call("load_project_from", {{"path", target.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ((*opened)["path"], target.string());
    // With position 0, rfind tests for a prefix. It pins the key order, design first and then id,
    // name and targetWidth inside it, and shows the default 1920 for a width that kDesign leaves
    // out.
    EXPECT_EQ(write_compact(*opened).rfind(R"({"design":{"id":"d-1","name":"Lobby: main/north?","targetWidth":1920,)", 0), 0u);
}

TEST(ImagePickers, CopyIntoTheStore) {
    Env env;
    // The upper-case extension has to be accepted, and the copy gets it in lower case.
    const fs::path photo = env.dir / "PHOTO.JPG";
    write_file(photo, "\xFF\xD8 photo");
    const fs::path logo = env.dir / "logo.png";
    write_file(logo, "\x89PNG logo");

    env.answer_dialog(photo);
    auto bg = env.call("pick_background_image");
    ASSERT_TRUE(bg.ok()) << bg.error();
    const fs::path first = env.store() / "background-1000.jpg";
    // The answer names the copy, not the chosen file, so a design built from it does not depend on
    // the photo staying in place.
    EXPECT_EQ(*bg, OrderedJson(first.string()));
    EXPECT_EQ(read_file(first), "\xFF\xD8 photo");
    auto req = env.app.scripted_dialogs().requests().back();
    EXPECT_EQ(req.filters[0].name, "Image (PNG, JPG)");
    EXPECT_EQ(req.filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg"}));

    // Same file, same clock tick: a second copy, the first untouched.
    env.answer_dialog(photo);
    auto again = env.call("pick_background_image");
    ASSERT_TRUE(again.ok());
    // background-1000.jpg is taken, so the next number is used. The overlay below starts at 1000
    // again, since its name has another prefix.
    EXPECT_EQ(*again, OrderedJson((env.store() / "background-1001.jpg").string()));
    EXPECT_EQ(read_file(first), "\xFF\xD8 photo");

    env.answer_dialog(logo);
    auto ov = env.call("pick_overlay_image");
    ASSERT_TRUE(ov.ok()) << ov.error();
    EXPECT_EQ(*ov, OrderedJson((env.store() / "overlay-1000.png").string()));
    EXPECT_EQ(env.app.scripted_dialogs().requests().back().filters[0].name, "PNG Image");
    EXPECT_EQ(env.app.scripted_dialogs().requests().back().filters[0].extensions, std::vector<std::string>{"png"});
    EXPECT_EQ(read_file(logo), "\x89PNG logo");
}

TEST(ImagePickers, Refusals) {
    const std::string bg_refusal = "unsupported image file type (expected .png, .jpg, or .jpeg)";
    const std::string ov_refusal = "unsupported image file type (expected .png)";
    struct Case {
        const char* command;
        std::string file;
        std::string message;
    };
    // Only the last extension counts, so photo.PNG.bak is refused. A file called png has no dot,
    // and std::filesystem treats .png as a bare name without an extension.
    const Case cases[] = {
        {"pick_background_image", "anim.gif", bg_refusal},
        {"pick_background_image", "png", bg_refusal},
        {"pick_background_image", ".png", bg_refusal},
        {"pick_overlay_image", "photo.jpg", ov_refusal},
        {"pick_overlay_image", "photo.PNG.bak", ov_refusal},
    };
    for (const auto& c : cases) {
        // A fresh Env for each case, or a settings folder made by an earlier one would hide the
        // check at the end of the loop.
        Env env;
        write_file(env.dir / c.file, "bytes");
        env.answer_dialog(env.dir / c.file);
        auto r = env.call(c.command);
        ASSERT_FALSE(r.ok()) << c.file;
        EXPECT_EQ(r.error(), c.message);
        EXPECT_FALSE(fs::exists(env.rt.settings_dir)) << "nothing created for " << c.file;
    }

    Env env;
    env.answer_dialog(env.dir / "missing.png");
    auto missing = env.call("pick_background_image");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "copy background image: No such file or directory (os error 2)");
    // A folder whose name passes the extension check, so the failure comes from the copy itself.
    fs::create_directories(env.dir / "pics.png");
    env.answer_dialog(env.dir / "pics.png");
    auto folder = env.call("pick_overlay_image");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "copy overlay image: Is a directory (os error 21)");

    // Over the bound (a sparse file: nothing of it is on the disk), for either picker.
    for (const char* command : {"pick_background_image", "pick_overlay_image"}) {
        SCOPED_TRACE(command);
        Env big;
        const fs::path huge = big.dir / "huge.png";
        write_file(huge, "");
        fs::resize_file(huge, kMaxImageBytes + 1);
        big.answer_dialog(huge);
        auto r = big.call(command);
        ASSERT_FALSE(r.ok());
        // command is a plain pointer; wrapping the literal in std::string makes the comparison
        // look at the text and not at addresses.
        EXPECT_EQ(r.error(), std::string(command == std::string("pick_overlay_image") ? "copy overlay image: "
                                                                                       : "copy background image: ") +
                                 "image files larger than 64 MiB are not supported");
        // Unlike a wrong extension, the size is refused after the store was created. is_empty
        // throws when the folder is missing, so this shows both that it exists and that no partial
        // copy stayed behind.
        EXPECT_TRUE(fs::is_empty(big.store()));
    }

    Env blocked;
    // The store's parent is now a regular file, so the folder below it cannot be made, and the
    // error names the store instead of the picture.
    write_file(blocked.rt.settings_dir, "a file where the settings folder should be");
    write_file(blocked.dir / "a.png", "png");
    blocked.answer_dialog(blocked.dir / "a.png");
    auto r = blocked.call("pick_overlay_image");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "create " + blocked.store().string() + ": Not a directory (os error 20)");
}

// The test driver's path: the real settings folder from the environment, the real clock.
TEST(ProjectCommands, HeadlessDriverRoundTrip) {
    test::TempDir dir;
    // Must be set before the first command runs, or the pictures would go to a store outside the
    // temporary folder.
    test::EnvVar program_data("ProgramData", (dir / "pd").string());
    write_file(dir / "ov.png", "\x89PNG overlay");
    Json design = kDesign;
    // Only x is given besides kind and path. Both designs are read by read_design_value further
    // down, so the missing fields get the same defaults on both sides.
    design["overlay"] = {{"kind", "image"}, {"imagePath", (dir / "ov.png").string()}, {"x", 10}};
    const std::string target = (dir / "round.sig").string();

    std::ostringstream save_out;
    EXPECT_EQ(run_headless_command("save_project_to", Json{{"design", design}, {"path", target}}.dump(), save_out), 0);
    EXPECT_EQ(save_out.str(), "resolve null\n");
    std::ostringstream load_out;
    EXPECT_EQ(run_headless_command("load_project_from", Json{{"path", target}}.dump(), load_out), 0);

    const std::string line = load_out.str();
    ASSERT_EQ(line.rfind("resolve ", 0), 0u) << line;
    // The word resolve and its space make eight characters, which the check above guarantees. The
    // parser takes the newline at the end as white space.
    Json answer = Json::parse(line.substr(8));
    auto back = read_design_value(answer["design"]);
    ASSERT_TRUE(back.ok()) << back.error();
    auto sent = read_design_value(design);
    ASSERT_TRUE(sent.ok());
    const fs::path store = dir / "pd" / "Tessellink" / "Lumatrope" / "Zirerir" / "backgrounds";
    // The real clock is part of the file names, so only the folder can be predicted.
    EXPECT_EQ(fs::path(back->background.image_path).parent_path(), store);
    EXPECT_EQ(fs::path(back->overlay.image_path).parent_path(), store);
    EXPECT_EQ(read_file(back->overlay.image_path), "\x89PNG overlay");
    // Opening may change nothing but the two image paths. With those copied over, one comparison
    // covers the remaining fields and notices any that were lost on the way.
    Design expected = *sent;
    expected.background.image_path = back->background.image_path;
    expected.overlay.image_path = back->overlay.image_path;
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(answer["path"], target);
}

// The driver program itself, built next to the tests; Python's zipfile reads what it wrote.
TEST(ProjectCommands, DriverProgramAndZipfile) {
    // On Linux this link leads to the running test binary, so the driver is found whatever the
    // working directory is.
    const fs::path driver = fs::read_symlink("/proc/self/exe").parent_path() / "zirerir-cmd";
    if (!fs::exists(driver)) GTEST_SKIP() << "no zirerir-cmd next to the tests";
    ASSERT_TRUE(test::python3_runs()) << "python3 is needed for this check";
    test::TempDir dir;
    write_file(dir / "ov.png", "\x89PNG overlay");
    Json design = kDesign;
    design["overlay"] = {{"kind", "image"}, {"imagePath", (dir / "ov.png").string()}};
    const std::string target = (dir / "cli.sig").string();
    // An assignment in front of a shell command holds for that command alone; the last space parts
    // it from the program's path.
    const std::string env = "ProgramData=" + shell_quote((dir / "pd").string()) + " ";
    EXPECT_EQ(command_output(env + shell_quote(driver.string()) + " save_project_to " +
                  shell_quote(Json{{"design", design}, {"path", target}}.dump())),
              "resolve null\n");
    // The shell sees the script in double quotes, so the script may not contain any. The archive's
    // path comes in as an argument instead.
    const std::string zipinfo = command_output("python3 -c \"import sys, zipfile\n"
                                    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                    "    print(i.filename, i.compress_type, i.date_time, len(i.extra))\" " + shell_quote(target));
    // Method 8 is deflate and 0 is stored: the design is compressed, the pictures are not. The
    // date is the earliest a zip entry can hold, and being fixed it keeps the time of saving out
    // of the archive.
    EXPECT_EQ(zipinfo, "design.json 8 (1980, 1, 1, 0, 0, 0) 0\n"
                       "bg.png 0 (1980, 1, 1, 0, 0, 0) 0\n"
                       "overlay.png 0 (1980, 1, 1, 0, 0, 0) 0\n");
    const std::string loaded = command_output(env + shell_quote(driver.string()) + " load_project_from " + shell_quote(Json{{"path", target}}.dump()));
    ASSERT_EQ(loaded.rfind("resolve ", 0), 0u) << loaded;
    Json answer = Json::parse(loaded.substr(8));
    EXPECT_EQ(answer["design"]["background"]["kind"], "color");
    EXPECT_EQ(answer["design"]["background"]["color"], "#336699");
    EXPECT_EQ(read_file(answer["design"]["overlay"]["imagePath"].get<std::string>()), "\x89PNG overlay");
    EXPECT_EQ(answer["path"], target);
}

// What the open would refuse is not saved: the picture is named with the limit, and neither
// the target nor a temporary file appears. At the limit the project saves and opens again.
TEST(ProjectCommands, APictureTheOpenWouldRefuseIsNotSaved) {
    Env env;
    const fs::path big = env.dir / "big.jpg";
    const fs::path at_limit = env.dir / "limit.png";
    // The target has a folder to itself, so the emptiness checks also catch a temporary file left
    // beside it.
    fs::create_directories(env.dir / "out");
    // This bound is kMaxProjectEntryBytes, a separate constant from the pickers' kMaxImageBytes,
    // though both are reported as 64 MiB. One byte over must fail, and the exact size must pass.
    for (const auto& [path, size] : {std::pair{big, kMaxProjectEntryBytes + 1}, std::pair{at_limit, kMaxProjectEntryBytes}}) {
        write_file(path, "");
        fs::resize_file(path, size);  // sparse: zeros cost no disk
    }
    Json design = kDesign;
    design["background"] = {{"kind", "image"}, {"imagePath", big.string()}};
    const fs::path target = env.dir / "out" / "p.sig";
    auto refused = env.call("save_project_to", {{"design", design}, {"path", target.string()}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "read background image '" + big.string() + "': image files larger than 64 MiB are not supported");
    EXPECT_TRUE(fs::is_empty(env.dir / "out"));

    // Back to a colour, so that the large picture can fail only as the overlay.
    design["background"] = {{"kind", "color"}, {"color", "#000000"}};
    design["overlay"] = {{"kind", "image"}, {"imagePath", big.string()}};
    refused = env.call("save_project_to", {{"design", design}, {"path", target.string()}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "read overlay image '" + big.string() + "': image files larger than 64 MiB are not supported");
    EXPECT_TRUE(fs::is_empty(env.dir / "out"));

    // This file is all zeros and no real PNG: the save goes by size and does not look at the
    // content.
    design["overlay"]["imagePath"] = at_limit.string();
    ASSERT_TRUE(env.call("save_project_to", {{"design", design}, {"path", target.string()}}).ok());
    auto opened = env.call("load_project_from", {{"path", target.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error();
    const fs::path copy = opened.value()["design"]["overlay"]["imagePath"].get<std::string>();
    EXPECT_EQ(fs::file_size(copy), kMaxProjectEntryBytes);
    EXPECT_EQ(fs::directory_iterator(env.dir / "out")->path(), target);
}

}  // namespace
}  // namespace zr
