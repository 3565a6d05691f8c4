/*
 * Reads and writes project files, which are zip archives holding design.json and the design's
 * pictures. Saving gathers the entries first, lets libzip write them through a callback into a
 * temporary file and then puts that file in the target's place. Opening parses design.json, copies
 * the pictures into the image store and points the design at the copies. Both directions have a
 * variant that works on bytes in memory. Size limits hold for entries and images, and picture data
 * is moved in chunks so that large files need not fit in memory.
 */
#include "lib/project/project_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <zip.h>

#include "lib/core/text.hpp"
#include "lib/startup/asset_scope.hpp"
#include "platform/files.hpp"

namespace zr {

namespace {

// DOS dates pack the years since 1980, the month and the day as year << 9 | month << 5 | day, so 0
// | 32 | 1 = 33 = 0x21. With a fixed date the time of saving does not get into the archive.
constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr zip_uint16_t kDosTime0 = 0;

// Frees an archive without writing it, which is what an early return needs; a finished archive is
// closed with zip_close instead.
struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipErrorText {
    zip_error_t e;
    ZipErrorText() { zip_error_init(&e); }
    ~ZipErrorText() { zip_error_fini(&e); }
    // Copies the message, because the text that libzip returns belongs to the error object and
    // goes away with it.
    std::string text() { return zip_error_strerror(&e); }
};

std::string entry_too_large(std::string_view name) {
    // The shift by 20 turns bytes into MiB: 67108864 >> 20 is 64.
    return "project file entry " + std::string(name) + " is larger than " +
           std::to_string(kMaxProjectEntryBytes >> 20) + " MiB";
}

std::string image_too_large() {
    return "image files larger than " + std::to_string(kMaxImageBytes >> 20) + " MiB are not supported";
}

// Calls take(chunk) for the entry's data in order, the CRC checked by the reader at its end;
// never more than the cap.
template <class Take>
Status read_entry_chunks(zip_t* za, zip_int64_t index, std::string_view name, Take&& take) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The size stated in the archive allows refusing a large entry before any of it is unpacked.
    // It is only a statement, so the loop below also counts what really comes out.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0 &&
        st.size > kMaxProjectEntryBytes) {
        return Error{entry_too_large(name)};
    }
    zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (zf == nullptr) return Error{zip_strerror(za)};
    // Closes the entry on each way out of the loop, including a failure from take.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> close(zf, zip_fclose);
    std::vector<char> buf(256 * 1024);
    std::size_t total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) return Error{zip_file_strerror(zf)};
        if (n == 0) return {};
        total += static_cast<std::size_t>(n);
        // Tested before the chunk is handed on, so take never receives data beyond the cap.
        if (total > kMaxProjectEntryBytes) return Error{entry_too_large(name)};
        ZR_TRY(take(std::string_view(buf.data(), static_cast<std::size_t>(n))));
    }
}

// The entry whole.
Result<std::string> read_entry(zip_t* za, zip_int64_t index, std::string_view name) {
    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    // Reserves memory only for a stated size within the cap; otherwise a few bytes of archive
    // could ask for a huge allocation. Without a usable size the string simply grows.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0 &&
        st.size <= kMaxProjectEntryBytes) {
        out.reserve(static_cast<std::size_t>(st.size));
    }
    auto read = read_entry_chunks(za, index, name, [&](std::string_view chunk) -> Status {
        out.append(chunk);
        return {};
    });
    if (!read) return std::move(read).take_error();
    return out;
}

// Copies the named entry, when the archive has it, into the store piece by piece; answers
// the new path or nothing when the entry is absent.
Result<std::optional<std::string>> extract_image(zip_t* za, const std::string& entry, const ImageStore& store,
                                                 std::string_view prefix, std::string_view ext) {
    zip_int64_t index = zip_name_locate(za, entry.c_str(), 0);
    // An absent entry is no failure: the caller decides what becomes of the path that the design
    // already holds.
    if (index < 0) return std::optional<std::string>{};
    if (auto made = platform::make_dirs(store.dir); !made) {
        return Error{"create " + path_text(store.dir) + ": " + made.error()};
    }
    const std::int64_t now = store.now_ns ? store.now_ns() : 0;
    // The name is not taken yet; it only lets the errors before linking name a path. link_unique
    // later sets it to the last name it tried.
    std::filesystem::path attempted = unique_file_name(store.dir, prefix, ext, now);
    auto pending = platform::PendingFile::create(store.dir);
    if (!pending) return Error{"write " + path_text(attempted) + ": " + pending.error()};
    std::optional<std::string> write_failure;
    auto read = read_entry_chunks(za, index, entry, [&](std::string_view chunk) -> Status {
        auto written = pending->append(chunk);
        // Kept apart from the reader's own errors, because both come back through the same Status.
        // Failing to write gets the target path in its message, while a damaged archive is
        // reported as such.
        if (!written) write_failure = written.error();
        return written;
    });
    if (write_failure) return Error{"write " + path_text(attempted) + ": " + *write_failure};
    if (!read) return std::move(read).take_error();
    // The file gets its name only after the entry was read to its end and its CRC checked, so a
    // broken or oversized entry never appears in the store under an image name.
    auto stored = link_unique(*pending, store.dir, prefix, ext, now, &attempted);
    if (!stored) return Error{"write " + path_text(attempted) + ": " + stored.error()};
    return std::optional<std::string>{path_text(*stored)};
}

// A file lying directly in the image store (no link leading out of it).
bool in_image_store(const std::string& path, const ImageStore& store) {
    if (path.empty() || !platform::check_path(path).ok()) return false;
    AssetScope scope;
    // The scope is built anew from the store's folder alone, so no other folder can make the path
    // resolve.
    return scope.allow_folder(store.dir).ok() && scope.resolve(path).has_value();
}

// Steps after opening: design.json, then the images.
Result<Design> read_project_archive(zip_t* za, const ImageStore& store) {
    // Looked up by its full, case-sensitive name, so a design.json inside a subfolder of the
    // archive is not found.
    zip_int64_t index = zip_name_locate(za, "design.json", 0);
    if (index < 0) return Error{"project file is missing design.json: " + std::string(zip_strerror(za))};
    auto text = read_entry(za, index, "design.json");
    if (!text) return std::move(text).take_error();
    auto parsed = read_design_text(*text);
    if (!parsed) return std::move(parsed).take_error();
    Design design = std::move(*parsed);

    bool background_stored = false, overlay_stored = false;
    if (auto name = background_file_name(design.background)) {
        // The entry's name decides the extension of the stored copy: bg.jpg becomes a .jpg file,
        // any other name a .png file.
        auto stored = extract_image(za, *name, store, "background-", *name == "bg.jpg" ? "jpg" : "png");
        if (!stored) return std::move(stored).take_error();
        // A stored copy replaces the path from design.json, which may come from another machine.
        if (*stored) design.background.image_path = **stored;
        background_stored = stored->has_value();
    }
    if (overlay_file_name(design.overlay)) {
        auto stored = extract_image(za, "overlay.png", store, "overlay-", "png");
        if (!stored) return std::move(stored).take_error();
        if (*stored) design.overlay.image_path = **stored;
        overlay_stored = stored->has_value();
    }
    // A path the archive does not back names a file of this machine (say /etc/passwd) that the
    // next save would embed and an upload would send: only the store's own files are kept.
    if (!background_stored && !in_image_store(design.background.image_path, store)) design.background.image_path.clear();
    if (!overlay_stored && !in_image_store(design.overlay.image_path, store)) design.overlay.image_path.clear();
    return design;
}

// Takes over src. An opened archive owns it and frees it when za goes; if opening fails it is
// still ours and must be freed here. The err object is the one src was created with, so it has to
// live in the caller.
Result<Design> read_project_source(zip_source_t* src, ZipErrorText& err, const ImageStore& store) {
    zip_t* raw = zip_open_from_source(src, ZIP_RDONLY, &err.e);
    if (raw == nullptr) {
        zip_source_free(src);
        return Error{"not a valid project file: " + err.text()};
    }
    ZipPtr za(raw);
    return read_project_archive(za.get(), store);
}

Error not_a_project(ZipErrorText& err) {
    // Sets libzip's own code for data that is no archive, so empty input gets the same wording as
    // other input that libzip refuses.
    zip_error_set(&err.e, ZIP_ER_NOZIP, 0);
    return Error{"not a valid project file: " + err.text()};
}

}  // namespace

// For messages and JSON: a file name on disk may be any bytes, but a JSON text must be valid
// UTF-8.
std::string path_text(const std::filesystem::path& p) { return utf8_lossy(p.native()); }

// Replaces separators and the characters that Windows forbids in names, so a design called a/b:c
// suggests a_b_c and not a folder. Going byte by byte is enough for UTF-8, where the bytes of
// longer characters are never ASCII.
std::string sanitize_file_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        switch (c) {
            case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': c = '_'; break;
            default: break;
        }
    }
    return out;
}

std::string default_project_file_name(std::string_view design_name) {
    std::string clean = sanitize_file_name(design_name);
    // Trimmed after the replacement: "  Lobby: A " gives "Lobby_ A.sig", and a name of blanks
    // alone gives "design.sig". The view points into clean, which must live until the return.
    std::string_view stem = trim_unicode(clean);
    return std::string(stem.empty() ? "design" : stem) + ".sig";
}

OrderedJson project_open_result(const Design& design, const std::string& path) {
    OrderedJson j = OrderedJson::object();
    j["design"] = to_json(design);
    j["path"] = utf8_lossy(path);
    return j;
}

std::filesystem::path unique_file_name(const std::filesystem::path& dir, std::string_view prefix, std::string_view ext,
                                       std::int64_t n) {
    // Prefix "overlay-", extension "png" and n = 1700 give overlay-1700.png. A negative n counts
    // as 0, which keeps a second minus sign out of the name.
    return dir / (std::string(prefix) + std::to_string(std::max<std::int64_t>(n, 0)) + "." + std::string(ext));
}

// Finds a free name by trying to link, not by looking first, so two stores running at once cannot
// both settle on one name. If 1700 is taken it tries 1701, then 1702. An error other than "exists"
// ends the search at once, and so does the retry limit.
Result<std::filesystem::path> link_unique(platform::PendingFile& file, const std::filesystem::path& dir,
                                          std::string_view prefix, std::string_view ext, std::int64_t now_ns,
                                          std::filesystem::path* attempted) {
    // The failure arrives as text, so it is compared with the system's text for EEXIST.
    const std::string exists = platform::os_error_text(EEXIST);
    std::int64_t n = std::max<std::int64_t>(now_ns, 0);
    for (int tries = 0;; ++tries, ++n) {
        std::filesystem::path path = unique_file_name(dir, prefix, ext, n);
        if (attempted != nullptr) *attempted = path;
        auto linked = file.link_as(path);
        if (linked) return path;
        // Two stores in the same clock tick: the later one takes the next number.
        if (linked.error() != exists || tries >= 10000) return std::move(linked).take_error();
    }
}

// The copy is written into a pending file and gets its name only when complete, so a failed copy
// leaves no partial image under a final name. The folder must exist already.
Result<std::filesystem::path> store_unique_copy(const std::filesystem::path& source, const std::filesystem::path& dir,
                                                std::string_view prefix, std::string_view ext, std::int64_t now_ns) {
    const std::string too_large = image_too_large();
    auto in = platform::ReadFile::open(source);
    if (!in) return std::move(in).take_error();
    // Refuses a file that is too large before a pending file is made.
    if (in->size() > kMaxImageBytes) return Error{too_large};
    auto out = platform::PendingFile::create(dir);
    if (!out) return std::move(out).take_error();
    std::vector<char> buf(256 * 1024);
    std::size_t total = 0;
    for (;;) {
        auto n = in->read(buf.data(), buf.size());
        if (!n) return std::move(n).take_error();
        // A read of zero bytes is the end of the file.
        if (*n == 0) break;
        total += *n;
        // The file may grow while it is copied.
        if (total > kMaxImageBytes) return Error{too_large};
        ZR_TRY(out->append(std::string_view(buf.data(), *n)));
    }
    return link_unique(*out, dir, prefix, ext, now_ns);
}

namespace {

// An entry of the archive: its bytes, or a file that libzip reads as it compresses.
struct ArchiveEntry {
    std::string name;
    std::string bytes;
    // When set, bytes is empty and write_archive streams the picture from here.
    std::optional<platform::ReadFile> file;
};

// A picture of the design as the archive takes it. What the open could not read back is
// refused here, before anything is written.
Result<ArchiveEntry> picture_entry(std::string name, const std::string& path, std::string_view what) {
    // The file stays open from here until the archive is written, so a missing or unreadable
    // picture is noticed while the old project file is still untouched.
    auto file = platform::ReadFile::open(path);
    if (!file) return Error{"read " + std::string(what) + " '" + path + "': " + file.error()};
    if (file->size() > kMaxImageBytes) return Error{"read " + std::string(what) + " '" + path + "': " + image_too_large()};
    return ArchiveEntry{std::move(name), {}, std::move(*file)};
}

// Collects what both save_project and write_project put into the archive. The names come from the
// same background_file_name and overlay_file_name that reading asks, which is how the pictures are
// found again.
Result<std::vector<ArchiveEntry>> archive_entries(const Design& design) {
    std::vector<ArchiveEntry> entries;
    entries.push_back({"design.json", write_design_pretty(design), std::nullopt});
    if (auto name = background_file_name(design.background)) {
        if (design.background.kind == BackgroundKind::Image) {
            auto entry = picture_entry(*name, design.background.image_path, "background image");
            if (!entry) return std::move(entry).take_error();
            entries.push_back(std::move(*entry));
        } else {
            // A background that is no image file gets its picture from memory, so it needs no file
            // to be open.
            auto pixel = resolve_background_image(design.background);
            if (!pixel) return std::move(pixel).take_error();
            entries.push_back({*name, std::string(pixel->begin(), pixel->end()), std::nullopt});
        }
    }
    if (auto name = overlay_file_name(design.overlay)) {
        auto entry = picture_entry(*name, design.overlay.image_path, "overlay image");
        if (!entry) return std::move(entry).take_error();
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// Adds the entries to an archive opened on out and writes it by closing; the entries must
// stay alive until then.
Status write_archive(zip_source_t* out, std::vector<ArchiveEntry>& entries) {
    ZipErrorText err;
    zip_t* raw = zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &err.e);
    if (raw == nullptr) {
        // The source passes to the archive only when opening succeeds; on failure it is released
        // here, so callers do not free it in either case.
        zip_source_free(out);
        return Error{err.text()};
    }
    ZipPtr za(raw);
    for (ArchiveEntry& e : entries) {
        zip_source_t* src = nullptr;
        if (e.file) {
            auto fp = e.file->stream();
            if (!fp) return std::move(fp).take_error();
            src = zip_source_filep(za.get(), *fp, 0, static_cast<zip_int64_t>(e.file->size()));
            // libzip closes the stream once it has the source. If no source was made, that is left
            // to us.
            if (src == nullptr) std::fclose(*fp);
        } else {
            // The last argument 0 tells libzip not to free the bytes. It does not copy them
            // either, which is one reason the entries must outlive the closing.
            src = zip_source_buffer(za.get(), e.bytes.data(), e.bytes.size(), 0);
        }
        if (src == nullptr) return Error{zip_strerror(za.get())};
        zip_int64_t index = zip_file_add(za.get(), e.name.c_str(), src, 0);
        if (index < 0) {
            // The archive takes the source only when the entry was added; before that, freeing it
            // is up to us.
            zip_source_free(src);
            return Error{zip_strerror(za.get())};
        }
        auto i = static_cast<zip_uint64_t>(index);
        // PNG and JPEG are compressed already: deflating them again costs most of a save's
        // time and gains about nothing.
        const bool picture = e.name != "design.json";
        if (zip_set_file_compression(za.get(), i, picture ? ZIP_CM_STORE : ZIP_CM_DEFLATE, picture ? 0 : 6) < 0 ||
            zip_file_set_dostime(za.get(), i, kDosTime0, kDosDate1980, 0) < 0) {
            return Error{zip_strerror(za.get())};
        }
    }
    // The pictures are read, the design compressed and the output written only here, so most disk
    // errors show up at this call. On failure the archive still exists and ZipPtr discards it. On
    // success libzip has freed it, so the pointer must be released or it would be freed twice.
    if (zip_close(za.get()) < 0) return Error{zip_strerror(za.get())};
    (void)za.release();  // closed
    return {};
}

// libzip's output straight into a file: written in order, patched where libzip goes back to
// fill in a header. Nothing is read: the archive is always new.
struct FileSink {
    explicit FileSink(platform::PendingFile& f) : file(&f) {}
    platform::PendingFile* file;
    zip_uint64_t offset = 0;
    // The furthest end written so far, which can lie beyond offset after a seek back. Seeks
    // relative to the end are computed from it.
    zip_uint64_t length = 0;
    // The system's own cause, which save_project prefers to libzip's general write error.
    std::optional<std::string> write_failure;
    ZipErrorText err;
};

// libzip's callback for a source, with one call for each command. A result of -1 means failure,
// and libzip then asks for the details with ZIP_SOURCE_ERROR.
zip_int64_t file_sink(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<FileSink*>(state);
    switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            // Tells libzip which commands it may send; the -1 ends the list.
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                ZIP_SOURCE_REMOVE, -1);
        case ZIP_SOURCE_STAT:
            // What libzip takes for an archive that does not exist yet.
            zip_error_set(&s->err.e, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        // Committing has nothing to do here, as save_project puts the file in place after the
        // archive is closed. Freeing has nothing to do either, because the sink is a local
        // variable of save_project.
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            s->offset = s->length = 0;
            return 0;
        case ZIP_SOURCE_WRITE: {
            auto written = s->file->write_at(s->offset, std::string_view(static_cast<const char*>(data), len));
            if (!written) {
                s->write_failure = written.error();
                zip_error_set(&s->err.e, ZIP_ER_WRITE, 0);
                return -1;
            }
            s->offset += len;
            // After 100 bytes written from 0, a seek to 14 and 12 more bytes leave offset at 26
            // while length stays 100.
            s->length = std::max(s->length, s->offset);
            return static_cast<zip_int64_t>(len);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            // Turns libzip's seek request, relative to the start, the current position or the end,
            // into an absolute offset, and refuses one outside the data written so far.
            zip_int64_t at = zip_source_seek_compute_offset(s->offset, s->length, data, len, &s->err.e);
            if (at < 0) return -1;
            s->offset = static_cast<zip_uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(s->offset);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->err.e, data, len);
        default:
            zip_error_set(&s->err.e, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

// Replaces the target only when the new archive is complete, so a failure on the way leaves the
// old project as it was. The pictures are opened before the temporary file is made, and errors in
// writing name the target, not the temporary file.
Status save_project(const Design& design, const std::filesystem::path& target) {
    auto failed = [&](const std::string& cause) { return Error{"write " + path_text(target) + ": " + cause}; };
    if (auto checked = platform::check_path(target); !checked) return failed(checked.error());
    auto entries = archive_entries(design);
    if (!entries) return std::move(entries).take_error();

    std::error_code ec;
    std::filesystem::path real = target;
    // Saving through a link replaces the file it points at, not the link.
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::canonical(target, ec);
        if (!ec) real = resolved;
    }
    unsigned mode = 0644;
    auto st = std::filesystem::status(real, ec);
    // An existing project keeps its permission bits: a file with mode 0600 is not replaced by one
    // with 0644. The default is for new files.
    if (!ec && std::filesystem::is_regular_file(st)) mode = static_cast<unsigned>(st.permissions()) & 07777u;
    static std::atomic<unsigned> counter{0};
    // Appended piece by piece: g++ 12 at -O3 takes "." + std::string for an overlapping copy (-Wrestrict).
    std::string tmp_name = ".";
    // Saving design.sig as process 4242 for the first time gives .design.sig.4242-0.tmp in the
    // target's own folder. The process id keeps two running programs apart, the counter two saves
    // within one.
    tmp_name += real.filename().string();
    tmp_name += '.';
    tmp_name += platform::process_id();
    tmp_name += '-';
    tmp_name += std::to_string(counter.fetch_add(1));
    tmp_name += ".tmp";
    auto out = platform::PendingFile::create_as(real.parent_path() / tmp_name, mode);
    if (!out) return failed(out.error());

    // Declared after the pending file and before the source, as the callback uses both until the
    // archive is closed or discarded.
    FileSink sink(*out);
    zip_source_t* src = zip_source_function_create(file_sink, &sink, &sink.err.e);
    if (src == nullptr) return failed(sink.err.text());
    if (auto written = write_archive(src, *entries); !written) {
        // A failed write to disk is reported with the system's cause; other failures keep the
        // message they came with.
        return sink.write_failure ? failed(*sink.write_failure) : std::move(written).take_error();
    }
    if (auto replaced = out->replace(real); !replaced) return failed(replaced.failure().cause);
    return {};
}

// Builds the same archive as save_project, but in memory: a growable libzip buffer takes the
// output and is then read back into a string.
Result<std::string> write_project(const Design& design) {
    auto entries = archive_entries(design);
    if (!entries) return std::move(entries).take_error();
    ZipErrorText err;
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err.e);
    if (buffer == nullptr) return Error{err.text()};
    // The buffer outlives the archive so its bytes can be taken after closing.
    zip_source_keep(buffer);
    // Gives back the extra reference on each return, whether or not the archive was written.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, zip_source_free);
    ZR_TRY(write_archive(buffer, *entries));

    if (zip_source_open(buffer) < 0) return Error{zip_error_strerror(zip_source_error(buffer))};
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) < 0) {
        std::string cause = zip_error_strerror(zip_source_error(buffer));
        zip_source_close(buffer);
        return Error{cause};
    }
    // The size is known only after the archive was closed, so the string is made to fit now and
    // filled by one read.
    std::string out(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = out.empty() ? 0 : zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    // Fewer bytes than stated would be a cut-off archive, so that is an error and not a shorter
    // result.
    if (got < 0 || static_cast<std::size_t>(got) != out.size()) return Error{"short read of the written archive"};
    return out;
}

Result<Design> read_project(std::string_view bytes, const ImageStore& store) {
    ZipErrorText err;
    // libzip takes zero bytes for an empty archive; no project is empty.
    if (bytes.empty()) return not_a_project(err);
    // The source refers to the caller's bytes without copying them, so they must stay valid during
    // the call. The design returned holds nothing that points into them.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err.e);
    if (src == nullptr) return Error{"not a valid project file: " + err.text()};
    return read_project_source(src, err, store);
}

Result<Design> read_project(const platform::ReadFile& file, const ImageStore& store) {
    ZipErrorText err;
    if (file.size() == 0) return not_a_project(err);
    auto fp = file.stream();
    if (!fp) return std::move(fp).take_error();
    // libzip reads the directory and then each entry as it is asked for, and closes fp.
    zip_source_t* src = zip_source_filep_create(*fp, 0, static_cast<zip_int64_t>(file.size()), &err.e);
    if (src == nullptr) {
        // Without a source nobody else will close the stream.
        std::fclose(*fp);
        return Error{"not a valid project file: " + err.text()};
    }
    return read_project_source(src, err, store);
}

}  // namespace zr
