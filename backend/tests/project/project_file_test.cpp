/*
 * Checks the project archive at library level: writing a design to a zip, reading it back with its
 * pictures copied into an image store, naming the file and saving it to disk. A Fixture supplies a
 * temporary folder, a settable clock and picture files. The write tests unpack the result with
 * libzip or Python and compare names, order and bytes. The read tests feed in archives made by
 * write_project or put together by hand, and check which image paths the design ends up with and
 * what appears in the store. The save tests compare the file on disk with the archive built in
 * memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <zip.h>

#include "lib/project/project_file.hpp"
#include "support/files.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_bytes.hpp"

namespace zr {
namespace {

using test::command_output;
using test::read_file;
using test::write_file;
using test::zip_bytes;

namespace fs = std::filesystem;

// Names and contents of the entries, in archive order.
std::vector<std::pair<std::string, std::string>> entries_of(const std::string& archive) {
    std::vector<std::pair<std::string, std::string>> out;
    zip_error_t err;
    zip_error_init(&err);
    // The 0 leaves ownership with the caller: libzip reads straight from the string, which has to
    // outlive za.
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    // An unreadable archive gives an empty list, which the name comparisons then report.
    if (za == nullptr) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        // st.size is the unpacked size, so one read into a buffer of that length takes the whole
        // entry, compressed or not.
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        // The name belongs to za, so it is copied into the pair before za goes away.
        out.emplace_back(st.name, data);
    }
    // Closes the archive without writing anything back and releases the source with it.
    zip_discard(za);
    return out;
}

// Everything but id and name stays at its default. That includes a colour background, so writing
// this design also yields a bg.png.
Design base_design() {
    Design d;
    d.id = "d-1";
    d.name = "Lobby";
    return d;
}

// The folder for the store is not created here, so tests can tell whether a read made it.
struct Fixture {
    test::TempDir dir;
    std::int64_t clock = 1000;
    // Each call builds a new store object, but all of them read the fixture's clock through this.
    // A change to clock therefore counts from the next name on, and the fixture has to outlive its
    // stores.
    ImageStore store() {
        return ImageStore{dir / "settings" / "backgrounds", [this] { return clock; }};
    }
    // Returns the full path as text, ready to go into a Design.
    std::string image(const std::string& name, const std::string& bytes) {
        write_file(dir / name, bytes);
        return (dir / name).string();
    }
};

TEST(ProjectWrite, EntriesFollowTheDesignsAssets) {
    Fixture f;
    const std::string png = f.image("pic.png", "\x89PNG-pic");
    const std::string jpg = f.image("Photo.JPEG", "\xFF\xD8-jpeg");
    const std::string ov = f.image("ov.png", "\x89PNG-ov");
    struct Case {
        const char* what;
        Background bg;
        Overlay ov;
        std::vector<std::string> names;
    };
    // The kind decides, not the path: an html background or overlay brings no entry even when it
    // carries a picture path. A colour always brings a rendered bg.png, a path of blanks counts as
    // no overlay, and Photo.JPEG is stored as bg.jpg.
    const Case cases[] = {
        {"html and html", {BackgroundKind::Html, "#000000", png, 3, "http://b"}, {OverlayKind::Html, ov, "http://o", 0, 0, 1, 1},
         {"design.json"}},
        {"colour, blank overlay path", {BackgroundKind::Color, "#123456", "", 3, ""}, {OverlayKind::Image, "  ", "", 0, 0, 1, 1},
         {"design.json", "bg.png"}},
        {"jpeg background", {BackgroundKind::Image, "#000000", jpg, 3, ""}, {OverlayKind::Image, "", "", 0, 0, 0, 0},
         {"design.json", "bg.jpg"}},
        {"image and image", {BackgroundKind::Image, "#000000", png, 3, ""}, {OverlayKind::Image, ov, "", 0, 0, 1, 1},
         {"design.json", "bg.png", "overlay.png"}},
        {"html and image", {BackgroundKind::Html, "#000000", "", 3, "http://b"}, {OverlayKind::Image, ov, "", 0, 0, 1, 1},
         {"design.json", "overlay.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Design d = base_design();
        d.background = c.bg;
        d.overlay = c.ov;
        auto bytes = write_project(d);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        auto entries = entries_of(*bytes);
        std::vector<std::string> names;
        for (const auto& [n, data] : entries) names.push_back(n);
        EXPECT_EQ(names, c.names);
        // The design is written unchanged, local picture paths included, which is why reading has
        // to replace or clear them.
        EXPECT_EQ(entries[0].second, write_design_pretty(d));
        // Contents are the same in all cases except for bg.png, which holds the picture only for
        // an image background. A rendered colour is checked just for the letters PNG behind its
        // first byte, so the encoder's exact output is not pinned.
        const std::map<std::string, std::string> want{
            {"bg.jpg", "\xFF\xD8-jpeg"},
            {"overlay.png", "\x89PNG-ov"},
            {"bg.png", d.background.kind == BackgroundKind::Image ? "\x89PNG-pic" : ""}};
        for (const auto& [n, data] : entries) {
            if (n == "design.json") continue;
            if (n == "bg.png" && d.background.kind == BackgroundKind::Color) {
                EXPECT_EQ(data.substr(1, 3), "PNG");
            } else {
                EXPECT_EQ(data, want.at(n)) << n;
            }
        }
    }
}

TEST(ProjectWrite, MethodTimesAndExtrasSeenByPythonsZipfile) {
    ASSERT_TRUE(test::python3_runs()) << "python3 is needed for this check";
    Fixture f;
    Design d = base_design();
    // Eight hex digits: a colour with an alpha part has to be accepted as well.
    d.background = Background{BackgroundKind::Color, "#FF000080", "", 3, ""};
    // A run of one letter would shrink to almost nothing, so method 0 in the report shows that
    // pictures are stored without trying to compress them.
    d.overlay = Overlay{OverlayKind::Image, f.image("ov.png", std::string(100000, 'o')), "", 1, 2, 3, 4};
    auto bytes = write_project(d);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    write_file(f.dir / "p.sig", *bytes);
    // For each entry the report gives name, method, date, extra field, the encryption bit, comment
    // and size. testzip reads every entry and prints None when all checksums hold.
    const std::string report = command_output(
        "python3 -c \"import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(repr(z.comment))\n"
        "for i in z.infolist():\n"
        "    print(i.filename, i.compress_type, i.date_time, repr(i.extra), i.flag_bits & 1, repr(i.comment), i.file_size)\n"
        "print(z.testzip())\" '" + (f.dir / "p.sig").string() + "'");
    // The size of the rendered picture is not known beforehand, so it is taken from the archive;
    // entry 1 is bg.png, right after the design.
    const std::string png_size = std::to_string(entries_of(*bytes)[1].second.size());
    EXPECT_EQ(report, "b''\n"
                      "design.json 8 (1980, 1, 1, 0, 0, 0) b'' 0 b'' " + std::to_string(write_design_pretty(d).size()) + "\n"
                      "bg.png 0 (1980, 1, 1, 0, 0, 0) b'' 0 b'' " + png_size + "\n"
                      "overlay.png 0 (1980, 1, 1, 0, 0, 0) b'' 0 b'' 100000\n"
                      "None\n");
}

TEST(ProjectWrite, AssetFailuresEndTheWrite) {
    Fixture f;
    Design d = base_design();
    const std::string gone = (f.dir / "gone.png").string();
    d.background = Background{BackgroundKind::Image, "#000000", gone, 3, ""};
    auto r = write_project(d);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "read background image '" + gone + "': No such file or directory (os error 2)");
    // The three-digit short form is refused, although style sheets allow it.
    d.background = Background{BackgroundKind::Color, "#0f0", "", 3, ""};
    EXPECT_EQ(write_project(d).error(), "invalid color '#0f0': expected #RRGGBB or #RRGGBBAA");
    d.background.color = "#000";
    d.background.color = "#000000";
    // The background is a valid colour at this point, so only the overlay can fail.
    d.overlay = Overlay{OverlayKind::Image, gone, "", 0, 0, 1, 1};
    EXPECT_EQ(write_project(d).error(), "read overlay image '" + gone + "': No such file or directory (os error 2)");
}

TEST(ProjectRead, ImagesGoIntoTheStore) {
    Fixture f;
    Design d = base_design();
    // A path from another machine on a colour background: it has to give way to the store's copy
    // even though the kind is not image.
    d.background = Background{BackgroundKind::Color, "#00ff00", "/old/machine/bg.png", 3, ""};
    d.overlay = Overlay{OverlayKind::Image, f.image("ov.png", "\x89PNG-ov"), "", 5, 6, 7, 8};
    auto bytes = write_project(d);
    ASSERT_TRUE(bytes.ok());
    const fs::path store = f.store().dir;

    auto first = read_project(*bytes, f.store());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->background.kind, BackgroundKind::Color);
    EXPECT_EQ(first->background.image_path, (store / "background-1000.png").string());
    EXPECT_EQ(first->overlay.image_path, (store / "overlay-1000.png").string());
    EXPECT_EQ(read_file(store / "overlay-1000.png"), "\x89PNG-ov");
    EXPECT_EQ(read_file(store / "background-1000.png"), entries_of(*bytes)[1].second);
    // Only the two paths may differ from what was written; the comparison covers the rest of the
    // design.
    Design expected = d;
    expected.background.image_path = first->background.image_path;
    expected.overlay.image_path = first->overlay.image_path;
    EXPECT_EQ(*first, expected);

    // Opened again in the same clock tick: new names, the earlier copies untouched.
    write_file(store / "overlay-1000.png", "kept");
    auto second = read_project(*bytes, f.store());
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second->background.image_path, (store / "background-1001.png").string());
    EXPECT_EQ(second->overlay.image_path, (store / "overlay-1001.png").string());
    EXPECT_EQ(read_file(store / "overlay-1000.png"), "kept");

    // A clock before 1970 counts as 0.
    f.clock = -5;
    // The number 0 is free, as the earlier copies took 1000 and 1001.
    auto early = read_project(*bytes, f.store());
    ASSERT_TRUE(early.ok());
    EXPECT_EQ(early->background.image_path, (store / "background-0.png").string());
}

// Images larger than one piece of the copy come out whole from the file on disk.
TEST(ProjectRead, FromTheOpenedFile) {
    Fixture f;
    // The five extra bytes leave an uneven last piece, which a copy working only in full blocks
    // would lose.
    std::string photo(3 * 1024 * 1024 + 5, '\0');
    // Spreads the index over the bits, so neighbouring bytes differ: index 0 gives 0, index 1
    // gives 187 and index 2 gives 119. A piece that is swapped, repeated or missing then changes
    // the result.
    for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<char>((i * 2654435761u) >> 13);
    Design d = base_design();
    d.background = Background{BackgroundKind::Image, "#000000", f.image("photo.jpg", photo), 3, ""};
    // Starts at an odd offset and has another length, so the two pictures cannot be mistaken for
    // each other.
    d.overlay = Overlay{OverlayKind::Image, f.image("ov.png", photo.substr(7, 700000)), "", 0, 0, 1, 1};
    auto bytes = write_project(d);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    write_file(f.dir / "p.sig", *bytes);
    auto file = platform::ReadFile::open(f.dir / "p.sig");
    ASSERT_TRUE(file.ok());
    auto r = read_project(*file, f.store());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->background.image_path, (f.store().dir / "background-1000.jpg").string());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of binary data on a
    // failure.
    EXPECT_TRUE(read_file(r->background.image_path) == photo);
    EXPECT_TRUE(read_file(r->overlay.image_path) == photo.substr(7, 700000));
    // Only the two images: no piece of an unfinished copy is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.store().dir), fs::directory_iterator()), 2);
}

TEST(ProjectRead, JpegAndAbsentEntries) {
    Fixture f;
    Design d = base_design();
    // A Windows path with a long upper-case extension still goes with the entry bg.jpg, and the
    // stored copy ends in .jpg.
    d.background = Background{BackgroundKind::Image, "#000000", "D:\\Pictures\\Photo.JPEG", 2, ""};
    d.overlay = Overlay{OverlayKind::Image, "/old/ov.png", "", 0, 0, 1, 1};
    auto jpeg = read_project(zip_bytes({{"design.json", write_design_pretty(d)}, {"bg.jpg", "\xFF\xD8"}}), f.store());
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    EXPECT_EQ(jpeg->background.image_path, (f.store().dir / "background-1000.jpg").string());
    // No overlay.png: nothing fails, and the other machine's path is not kept.
    EXPECT_EQ(jpeg->overlay.image_path, "");

    // An image background without its entry does not fail either; the design opens with an empty
    // path.
    auto bare = read_project(zip_bytes({{"design.json", write_design_pretty(d)}}), f.store());
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare->background.image_path, "");
}

// A foreign project must not pull in a local file: a path the archive does not back is kept
// only when it names a file of the image store itself.
TEST(ProjectRead, ImagePathsWithoutTheirEntryKeptOnlyInsideTheStore) {
    Fixture f;
    const std::string secret = f.image("secret.png", "not for the player");
    const fs::path store = f.store().dir;
    // Makes the store itself too, since parent folders are created on the way.
    fs::create_directories(store / "sub");
    write_file(store / "background-7.png", "\x89PNG-stored");
    write_file(store / "sub" / "deeper.png", "\x89PNG");
    // By its path this link lies in the store, by its target outside. Judging by the path alone
    // would let the secret in.
    fs::create_symlink(secret, store / "link.png");
    struct Case {
        const char* what;
        std::string path;
        bool kept;
    };
    // To be kept, a path must name an existing file directly in the store. background-8.png is
    // missing, deeper.png is one level too low, and the path with dots begins in the store but
    // climbs out of it. The NUL case needs the length 2, or its string would end before the NUL.
    const Case cases[] = {
        {"a file outside the store", secret, false},
        {"a system file", "/etc/passwd", false},
        {"a relative path", "secret.png", false},
        {"a file of the store", (store / "background-7.png").string(), true},
        {"a missing file of the store", (store / "background-8.png").string(), false},
        {"the store's sub-folder", (store / "sub" / "deeper.png").string(), false},
        {"a way out through ..", (store / ".." / ".." / "secret.png").string(), false},
        {"a link in the store leading out", (store / "link.png").string(), false},
        {"a NUL after a file of the store", (store / "background-7.png").string() + std::string("\0x", 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string want = c.kept ? c.path : "";
        // An html background normally has no picture entry, so its path is never backed by the
        // archive. The rule has to hold for it just the same.
        for (auto kind : {BackgroundKind::Image, BackgroundKind::Html}) {
            Design d = base_design();
            d.background = Background{kind, "#000000", c.path, 3, ""};
            d.overlay = Overlay{OverlayKind::Image, c.path, "", 0, 0, 1, 1};
            auto r = read_project(zip_bytes({{"design.json", write_design_pretty(d)}}), f.store());
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(r->background.image_path, want);
            EXPECT_EQ(r->overlay.image_path, want);
        }
    }

    // Saved again, the opened design carries none of the outside file.
    Design d = base_design();
    // A colour lets the second write succeed without any picture file. Had the overlay's path been
    // kept, its bytes would now turn up in overlay.png.
    d.background = Background{BackgroundKind::Color, "#000000", secret, 3, ""};
    d.overlay = Overlay{OverlayKind::Image, secret, "", 0, 0, 1, 1};
    auto opened = read_project(zip_bytes({{"design.json", write_design_pretty(d)}}), f.store());
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto saved = write_project(*opened);
    ASSERT_TRUE(saved.ok()) << saved.error();
    for (const auto& [name, data] : entries_of(*saved)) EXPECT_EQ(data.find("not for the player"), std::string::npos) << name;
}

TEST(ProjectRead, NamesFromTheArchiveNeverChooseWhereWeWrite) {
    Fixture f;
    Design d = base_design();  // colour background: looks for bg.png only
    d.overlay = Overlay{OverlayKind::Image, "/old/ov.png", "", 0, 0, 1, 1};
    // Entries are found by their exact name, not by its last part. The first entry would end the
    // read with a missing field if it were taken for the design.
    const std::string archive = zip_bytes({{"../design.json", "{}"},
                                          {"design.json", write_design_pretty(d)},
                                          {"../bg.png", "evil"},
                                          {"../../overlay.png", "evil"},
                                          {"/tmp/escape.txt", "evil"}});
    auto r = read_project(archive, f.store());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->background.image_path, "");
    EXPECT_EQ(r->overlay.image_path, "");
    // With no picture to copy, the store is not even created.
    EXPECT_FALSE(fs::exists(f.store().dir));
    // The place where ../bg.png would land if it were joined to the store's path.
    EXPECT_FALSE(fs::exists(f.dir / "settings" / "bg.png"));

    auto only_dotted = read_project(zip_bytes({{"../design.json", write_design_pretty(d)}}), f.store());
    ASSERT_FALSE(only_dotted.ok());
    EXPECT_EQ(only_dotted.error(), "project file is missing design.json: No such file");
}

TEST(ProjectRead, Faults) {
    Fixture f;
    const std::string good = *write_project(base_design());
    // The text can be found and changed in the raw archive only because this entry lies there
    // uncompressed, which the third value asks for.
    std::string crc_bad = zip_bytes({{"design.json", write_design_pretty(base_design()), true}});
    // The offset of 1 steps over the quote, so Lobby becomes Xobby. The text is still valid JSON,
    // which leaves the checksum as the only thing that can fail.
    crc_bad[crc_bad.find("\"Lobby\"") + 1] = 'X';  // data changed, CRC not
    std::string crc_bad_image = zip_bytes({{"design.json", write_design_pretty(base_design())}, {"bg.png", "pixels", true}});
    crc_bad_image[crc_bad_image.find("pixels")] = 'P';

    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // whole message, or a prefix ending in ": "
    };
    // Half an archive lacks the directory at its end and is therefore no zip. Column 21 is the
    // closing brace of the short design, where the missing field is noticed. The entry of spaces
    // is one byte over the cap and must be refused for its size, before its text counts as faulty
    // JSON.
    const Case cases[] = {
        {"not a zip", "hello, not an archive", "not a valid project file: "},
        {"empty file", "", "not a valid project file: "},
        {"truncated", good.substr(0, good.size() / 2), "not a valid project file: "},
        {"no design.json", zip_bytes({{"other.txt", "x"}}), "project file is missing design.json: No such file"},
        {"name case differs", zip_bytes({{"Design.json", write_design_pretty(base_design())}}),
         "project file is missing design.json: No such file"},
        {"design.json invalid", zip_bytes({{"design.json", R"({"id":"d","name":"n"})"}}),
         "missing field `background` at line 1 column 21"},
        {"design.json empty", zip_bytes({{"design.json", ""}}), "EOF while parsing a value at line 1 column 0"},
        {"crc mismatch", crc_bad, "CRC error"},
        {"crc mismatch in image", crc_bad_image, "CRC error"},
        {"entry beyond the cap", zip_bytes({{"design.json", std::string(kMaxProjectEntryBytes + 1, ' ')}}),
         "project file entry design.json is larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same from the bytes and from the opened file.
        write_file(f.dir / "case.sig", c.bytes);
        auto file = platform::ReadFile::open(f.dir / "case.sig");
        ASSERT_TRUE(file.ok());
        // Both reads finish before the first check, and they must agree on the message.
        for (const auto& r : {read_project(c.bytes, f.store()), read_project(*file, f.store())}) {
            ASSERT_FALSE(r.ok());
            // A space at the end marks a prefix. Something has to follow it, as the cause comes
            // from the zip library and its wording is not pinned.
            if (c.message.back() == ' ') {
                EXPECT_EQ(r.error().rfind(c.message, 0), 0u) << r.error();
                EXPECT_GT(r.error().size(), c.message.size());
            } else {
                EXPECT_EQ(r.error(), c.message);
            }
        }
    }
}

TEST(ProjectRead, StoreThatCannotBeCreated) {
    Fixture f;
    write_file(f.dir / "settings", "a file where the settings folder should be");
    // The default design brings a bg.png, so the read needs the store and runs into the file in
    // its parent's place.
    auto r = read_project(*write_project(base_design()), f.store());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "create " + f.store().dir.string() + ": Not a directory (os error 20)");
}

TEST(ProjectFileName, SanitizedAndTrimmed) {
    struct Case {
        std::string name;
        std::string file;
    };
    // Trimming covers Unicode white space: a no-break space, an ideographic space and a line
    // separator, each given by its UTF-8 bytes. A tab inside the name stays. A name that is empty
    // after trimming becomes design, while a lone bar becomes an underscore and counts as a name.
    // The last case ends in a two-byte letter, which trimming must not cut into.
    const Case cases[] = {
        {"Lobby: main/north?", "Lobby_ main_north_.sig"},
        {"", "design.sig"},
        {"   \t ", "design.sig"},
        {R"( a\b/c:d*e?f"g<h>i|j )", "a_b_c_d_e_f_g_h_i_j.sig"},
        {"a\tb", "a\tb.sig"},
        {"Café 2", "Café 2.sig"},
        {"|", "_.sig"},
        {"\xC2\xA0Lobby\xE3\x80\x80", "Lobby.sig"},
        {"\xE2\x80\xA8", "design.sig"},
        {"Lobby\xC3\xA9", "Lobby\xC3\xA9.sig"},
    };
    for (const auto& c : cases) EXPECT_EQ(default_project_file_name(c.name), c.file) << c.name;
    // On its own the replacement keeps the outer blanks; trimming is done by
    // default_project_file_name.
    EXPECT_EQ(sanitize_file_name(" a:b "), " a_b ");
}

TEST(ProjectSave, ReplacesWholeOrNotAtAll) {
    Fixture f;
    const Design d = base_design();
    // Can serve as the expected content because writing the same design twice gives the same
    // bytes, with no time of saving in them.
    const std::string archive = *write_project(d);
    const fs::path target = f.dir / "p.sig";
    // Old content of another length, so that any rest of it shows in the comparison.
    write_file(target, std::string(100000, 'x'));
    ASSERT_TRUE(save_project(d, target).ok());
    EXPECT_EQ(read_file(target), archive);

    // Through a link: the file pointed at changes, the link stays.
    const fs::path real = f.dir / "real.sig";
    write_file(real, "old");
    fs::create_symlink(real, f.dir / "link.sig");
    ASSERT_TRUE(save_project(d, f.dir / "link.sig").ok());
    EXPECT_TRUE(fs::is_symlink(f.dir / "link.sig"));
    EXPECT_EQ(read_file(real), archive);

    // A folder in the way: the folder and its content survive, no temporary is left.
    fs::create_directories(f.dir / "taken.sig");
    write_file(f.dir / "taken.sig" / "inner", "keep");
    auto r = save_project(d, f.dir / "taken.sig");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "write " + (f.dir / "taken.sig").string() + ": Is a directory (os error 21)");
    EXPECT_EQ(read_file(f.dir / "taken.sig" / "inner"), "keep");

    // target is a regular file and cannot hold another one.
    auto under_file = save_project(d, target / "x.sig");
    ASSERT_FALSE(under_file.ok());
    EXPECT_EQ(under_file.error(), "write " + (target / "x.sig").string() + ": Not a directory (os error 20)");

    std::vector<std::string> names;
    // The listing covers all four saves above, good and failed: just the files set up by the test
    // may remain. It is sorted because a directory is listed in no fixed order.
    for (const auto& e : fs::directory_iterator(f.dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.sig", "p.sig", "real.sig", "taken.sig"}));
}

// The archive streamed into the file is the one written into memory, byte for byte, with
// pictures of the size a camera gives.
TEST(ProjectSave, StreamsTheSameArchiveAsItWritesInMemory) {
    Fixture f;
    std::string photo(3 << 20, '\0');
    for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<char>((i * 2654435761u) >> 13);
    Design d = base_design();
    d.background = Background{BackgroundKind::Image, "#000000", f.image("photo.jpg", photo), 3, ""};
    // Takes part of the photo from offset 5, so mixing up the two pictures would change the bytes.
    d.overlay = Overlay{OverlayKind::Image, f.image("ov.png", photo.substr(5, 100000)), "", 0, 0, 1, 1};
    const fs::path target = f.dir / "p.sig";
    ASSERT_TRUE(save_project(d, target).ok());
    EXPECT_TRUE(read_file(target) == *write_project(d));
    auto entries = entries_of(read_file(target));
    // Fatal, because the next line reads entry 1. The three are the design, the background and the
    // overlay.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[1].second == photo);
}

}  // namespace
}  // namespace zr
