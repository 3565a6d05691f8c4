/*
 * Converts the model's records to JSON and back, driven by one compile-time table per record.
 * Reading runs either over a parsed Json tree or straight from text through PullParser; both
 * accept a record as an object or as an array in field order, and both refuse it when a required
 * field is missing. Writing gives either an OrderedJson tree or indented text. Overloads chosen by
 * field type call each other, so nested records and lists are handled by recursion. The order of
 * fields in a table fixes both the array form and the order of writing.
 */
#include "lib/model/json_io.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>

#include "lib/commands/command.hpp"
#include "lib/core/text.hpp"
#include "lib/model/pull_parser.hpp"

namespace zr {

namespace {

// ---- Record descriptions: one table per record drives both readers and the writer. ----

template <class R, class T>
struct Field {
    std::string_view key;
    // Applied to a record as rec.*member, this gives the very field to read into or write from,
    // with its type, which then selects the overload.
    T R::*member;
    // Looked at by the readers only. An optional field that is absent keeps the default the record
    // was made with.
    bool required;
};
// req and opt deduce the record and the field type from the member pointer, so a table row needs
// only the key and the member.
template <class R, class T>
constexpr Field<R, T> req(std::string_view key, T R::*m) { return {key, m, true}; }
template <class R, class T>
constexpr Field<R, T> opt(std::string_view key, T R::*m) { return {key, m, false}; }

// The general case stands for types with no table. A specialisation that sets defined to true
// makes IsRecord hold and so opens the record overloads to that type.
template <class R>
struct Record {
    static constexpr bool defined = false;
};

// In each specialisation the place of a name in names is the number of its enumerator, counted
// from 0. Reading casts the place to the enum and writing indexes by the enum, so a change of
// order in either must be made in both.
template <class E>
struct Enum {
    static constexpr bool defined = false;
};

template <>
struct Enum<LayoutMode> {
    static constexpr bool defined = true;
    static constexpr std::array<std::string_view, 3> names{"background", "overlay", "neither"};
};
template <>
struct Enum<WidgetKind> {
    static constexpr bool defined = true;
    static constexpr std::array<std::string_view, 2> names{"html", "rss"};
};
template <>
struct Enum<RssFontSize> {
    static constexpr bool defined = true;
    static constexpr std::array<std::string_view, 5> names{"extraSmall", "small", "medium", "large", "extraLarge"};
};
template <>
struct Enum<RssPictureLocation> {
    static constexpr bool defined = true;
    static constexpr std::array<std::string_view, 5> names{"none", "left", "top", "right", "background"};
};
template <>
struct Enum<AspectRatioLock> {
    static constexpr bool defined = true;
    static constexpr std::array<std::string_view, 4> names{"4:3", "16:9", "21:9", "free"};
};
template <>
struct Enum<BackgroundKind> {
    static constexpr bool defined = true;
    static constexpr std::array<std::string_view, 3> names{"color", "image", "html"};
};
template <>
struct Enum<OverlayKind> {
    static constexpr bool defined = true;
    static constexpr std::array<std::string_view, 2> names{"image", "html"};
};

// Only kind is required: {"kind":"color"} and ["color"] both read, and the other four fields keep
// their defaults.
template <>
struct Record<Background> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct Background";
    static constexpr std::string_view array_name = "struct Background with 5 elements";
    static constexpr auto fields = std::make_tuple(
        req("kind", &Background::kind), opt("color", &Background::color), opt("imagePath", &Background::image_path),
        opt("mode", &Background::mode), opt("htmlUrl", &Background::html_url));
};

// With nothing required, an empty object and an empty array both read as an Overlay with its
// defaults.
template <>
struct Record<Overlay> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct Overlay";
    static constexpr std::string_view array_name = "struct Overlay with 7 elements";  // never needed: nothing required
    static constexpr auto fields = std::make_tuple(
        opt("kind", &Overlay::kind), opt("imagePath", &Overlay::image_path), opt("htmlUrl", &Overlay::html_url),
        opt("x", &Overlay::x), opt("y", &Overlay::y), opt("width", &Overlay::width), opt("height", &Overlay::height));
};

// In the array form the optional kind still takes place 1, and the last required field, url,
// stands at place 6, so an array needs at least seven elements.
template <>
struct Record<Widget> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct Widget";
    static constexpr std::string_view array_name = "struct Widget with 15 elements";
    static constexpr auto fields = std::make_tuple(
        req("id", &Widget::id), opt("kind", &Widget::kind), req("x", &Widget::x), req("y", &Widget::y),
        req("width", &Widget::width), req("height", &Widget::height), req("url", &Widget::url),
        opt("previewContent", &Widget::preview_content), opt("suppressPopups", &Widget::suppress_popups),
        opt("autoReload", &Widget::auto_reload), opt("titleFontSize", &Widget::title_font_size),
        opt("leadFontSize", &Widget::lead_font_size), opt("intervalSeconds", &Widget::interval_seconds),
        opt("pictureLocation", &Widget::picture_location), opt("bottomMarginPx", &Widget::bottom_margin_px));
};

template <>
struct Record<VideoWindow> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct VideoWindow";
    static constexpr std::string_view array_name = "struct VideoWindow with 8 elements";
    static constexpr auto fields = std::make_tuple(
        req("id", &VideoWindow::id), req("x", &VideoWindow::x), req("y", &VideoWindow::y),
        req("width", &VideoWindow::width), req("height", &VideoWindow::height),
        req("sourceUrl", &VideoWindow::source_url), opt("aspectRatio", &VideoWindow::aspect_ratio),
        opt("previewContent", &VideoWindow::preview_content));
};

template <>
struct Record<Design> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct Design";
    static constexpr std::string_view array_name = "struct Design with 11 elements";
    static constexpr auto fields = std::make_tuple(
        req("id", &Design::id), req("name", &Design::name), opt("targetWidth", &Design::target_width),
        opt("targetHeight", &Design::target_height), opt("rotationDirection", &Design::rotation_direction),
        opt("frameRate", &Design::frame_rate), req("background", &Design::background),
        opt("overlay", &Design::overlay), opt("layoutMode", &Design::layout_mode), opt("widgets", &Design::widgets),
        opt("videos", &Design::videos));
};

template <>
struct Record<Player> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct Player";
    static constexpr std::string_view array_name = "struct Player with 10 elements";
    static constexpr auto fields = std::make_tuple(
        req("id", &Player::id), req("name", &Player::name), req("ip", &Player::ip), opt("https", &Player::https),
        req("dwsUsername", &Player::dws_username), req("dwsPassword", &Player::dws_password),
        opt("model", &Player::model), opt("uniqueId", &Player::unique_id), opt("bootVersion", &Player::boot_version),
        opt("osVersion", &Player::os_version));
};

template <>
struct Record<FeedbackAttachment> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct FeedbackAttachment";
    static constexpr std::string_view array_name = "struct FeedbackAttachment with 3 elements";
    static constexpr auto fields = std::make_tuple(req("name", &FeedbackAttachment::name),
                                                   req("mime", &FeedbackAttachment::mime),
                                                   req("data", &FeedbackAttachment::data));
};

template <>
struct Record<FeedbackPayload> {
    static constexpr bool defined = true;
    static constexpr std::string_view name = "struct FeedbackPayload";
    static constexpr std::string_view array_name = "struct FeedbackPayload with 5 elements";
    static constexpr auto fields = std::make_tuple(
        req("displayName", &FeedbackPayload::display_name), req("fromEmail", &FeedbackPayload::from_email),
        req("subject", &FeedbackPayload::subject), req("htmlBody", &FeedbackPayload::html_body),
        req("attachments", &FeedbackPayload::attachments));
};

// Written only.
template <>
struct Record<FeedItem> {
    // The names used in error messages are left out because only the readers ask for them; the
    // writers do not look at the required flag either, so opt serves for each field.
    static constexpr bool defined = true;
    static constexpr auto fields =
        std::make_tuple(opt("title", &FeedItem::title), opt("lead", &FeedItem::lead), opt("image", &FeedItem::image));
};
template <>
struct Record<FeedPreview> {
    static constexpr bool defined = true;
    static constexpr auto fields = std::make_tuple(opt("sourceName", &FeedPreview::source_name),
                                                   opt("sourceLogo", &FeedPreview::source_logo),
                                                   opt("items", &FeedPreview::items));
};
template <>
struct Record<FrameCheckResult> {
    static constexpr bool defined = true;
    static constexpr auto fields =
        std::make_tuple(opt("blocked", &FrameCheckResult::blocked), opt("reason", &FrameCheckResult::reason));
};
template <>
struct Record<UpdateInfo> {
    static constexpr bool defined = true;
    static constexpr auto fields = std::make_tuple(opt("available", &UpdateInfo::available),
                                                   opt("current", &UpdateInfo::current),
                                                   opt("latest", &UpdateInfo::latest), opt("url", &UpdateInfo::url),
                                                   opt("sha256", &UpdateInfo::sha256));
};
template <>
struct Record<PlayerInfo> {
    static constexpr bool defined = true;
    static constexpr auto fields = std::make_tuple(opt("model", &PlayerInfo::model),
                                                   opt("uniqueId", &PlayerInfo::unique_id),
                                                   opt("bootVersion", &PlayerInfo::boot_version),
                                                   opt("osVersion", &PlayerInfo::os_version));
};
template <>
struct Record<UploadProgress> {
    static constexpr bool defined = true;
    static constexpr auto fields = std::make_tuple(opt("playerId", &UploadProgress::player_id),
                                                   opt("stage", &UploadProgress::stage),
                                                   opt("message", &UploadProgress::message));
};

// These concepts sort field types among the overloads below. A field whose type has no table and
// is not a string, bool, integer or vector matches no overload and stops the build.
template <class T>
concept IsRecord = Record<T>::defined;
template <class T>
concept IsEnum = Enum<T>::defined;
// C++ counts bool as an integral type; leaving it out keeps bool fields on the overloads that
// handle true and false.
template <class T>
concept IsInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class R>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_const_t<decltype(Record<R>::fields)>>;

// Copies the bytes because p may have any alignment and does not point at a U. The caller must
// make sure that sizeof(U) bytes are readable at p.
template <class U>
U load(const char* p) {
    U u;
    std::memcpy(&u, p, sizeof u);
    return u;
}

// Keys and variant names are a few bytes: two overlapping loads compare them, where a call to
// memcmp or a loop over the bytes would cost more than the key.
inline bool same_short(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    // For 8 to 16 bytes the first eight and the last eight cover everything: with 11 bytes the
    // loads take bytes 0 to 7 and 3 to 10. Beyond 16 a gap would open in the middle, so longer
    // strings go to the ordinary comparison.
    if (n >= 8) {
        if (n > 16) return a == b;
        return load<std::uint64_t>(x) == load<std::uint64_t>(y) &&
               load<std::uint64_t>(x + n - 8) == load<std::uint64_t>(y + n - 8);
    }
    // The same with four-byte loads for 4 to 7 bytes: at 5 they take bytes 0 to 3 and 1 to 4.
    if (n >= 4) {
        return load<std::uint32_t>(x) == load<std::uint32_t>(y) &&
               load<std::uint32_t>(x + n - 4) == load<std::uint32_t>(y + n - 4);
    }
    // 0 to 3 bytes: the first, middle and last cover them all.
    return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
}

// Calls f(index, field) for every field in declaration order.
template <class R, class F>
constexpr void each_field(F&& f) {
    std::apply([&](const auto&... fs) {
        // The comma fold runs left to right, so i is the field's place in the table, the number
        // that the seen bits, the reader arrays and the array form of a record share.
        std::size_t i = 0;
        (f(i++, fs), ...);
    }, Record<R>::fields);
}

// Looks through all the keys, because keys in text come in any order while SortedKeyCursor needs
// them ascending. Gives -1 for an unknown key.
template <class R>
int field_index(std::string_view key) {
    int found = -1;
    each_field<R>([&](std::size_t i, const auto& f) {
        if (found < 0 && f.key == key) found = static_cast<int>(i);
    });
    return found;
}

// The record's keys in the order a parsed object holds its members, each with its field's index.
template <class R>
constexpr auto sorted_keys() {
    std::array<std::pair<std::string_view, std::size_t>, field_count<R>> keys{};
    std::apply([&](const auto&... fs) {
        std::size_t i = 0;
        ((keys[i] = {fs.key, i}, ++i), ...);
    }, Record<R>::fields);
    // Pairs compare by key first. For FeedbackAttachment the table order name, mime, data with
    // places 0, 1, 2 becomes data 2, mime 1, name 0.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Finds the fields of the keys of a parsed object, which come sorted: one walk along the
// record's sorted keys instead of a search of them all for each key.
template <class R>
class SortedKeyCursor {
public:
    // The field of key, or -1; keys must be given in ascending order, each once. Mostly the
    // key is the record's next one, so that is tested first.
    int next(std::string_view key) {
        // Record keys smaller than the given one are absent from the object and are passed over
        // for good. With data, mime, name in the record, the calls "data", "extra", "name" give 2,
        // -1 and 0.
        for (; at_ < kKeys.size(); ++at_) {
            const std::string_view k = kKeys[at_].first;
            if (same_short(k, key)) return static_cast<int>(kKeys[at_++].second);
            // The position stays where it is, since k may still match the next key of the object.
            if (key < k) return -1;
        }
        return -1;
    }

private:
    static constexpr auto kKeys = sorted_keys<R>();
    // Only moves forward, so each object read needs a cursor of its own.
    std::size_t at_ = 0;
};

// Calls f(member) for the field at index and returns its status.
template <class R, class F>
Status with_field(R& rec, std::size_t index, F&& f) {
    // An index that matches no field leaves this status as it is, which means success with nothing
    // read. Callers must therefore pass an index below field_count.
    Status st;
    each_field<R>([&](std::size_t i, const auto& fd) {
        if (i == index) st = f(rec.*(fd.member));
    });
    return st;
}

// The fields of a record read so far, one bit each; records have at most 32 fields.
class SeenFields {
public:
    // The shift is defined only for i below 32, which the static_assert in first_missing
    // guarantees for the records that are read.
    void set(std::size_t i) { bits_ |= std::uint32_t{1} << i; }
    bool operator[](std::size_t i) const { return (bits_ >> i) & 1U; }
    std::uint32_t bits() const { return bits_; }

private:
    std::uint32_t bits_ = 0;
};

// The first required field not seen, or -1.
template <class R>
int first_missing(const SeenFields& seen, std::size_t from = 0) {
    static_assert(field_count<R> <= 32);
    // One bit for each required field, worked out at compile time. For Design these are places 0,
    // 1 and 6, so the mask is 1 + 2 + 64 = 67.
    static constexpr std::uint32_t kRequired = [] {
        std::uint32_t b = 0;
        each_field<R>([&](std::size_t i, const auto& f) { b |= static_cast<std::uint32_t>(f.required) << i; });
        return b;
    }();
    // The usual case, a complete object, is settled by one mask test. The sweep below runs only to
    // find which field to name, or when an array gives a starting place.
    if (from == 0 && (kRequired & ~seen.bits()) == 0) return -1;
    int missing = -1;
    each_field<R>([&](std::size_t i, const auto& f) {
        if (missing < 0 && i >= from && f.required && !seen[i]) missing = static_cast<int>(i);
    });
    return missing;
}

// N of "struct X with N elements".
constexpr std::size_t stated_elements(std::string_view array_name) {
    std::size_t n = 0;
    // Starts just behind " with ", six characters long, and stops at the next space: for "struct
    // Widget with 15 elements" n goes from 1 to 1 * 10 + 5 = 15.
    for (std::size_t i = array_name.rfind(" with ") + 6; i < array_name.size() && array_name[i] != ' '; ++i) {
        n = n * 10 + static_cast<std::size_t>(array_name[i] - '0');
    }
    return n;
}

// A record read from an array too short for its required fields.
template <class R>
std::string too_short_message(int missing) {
    // Ties the number written in the text to the table, so that adding a field without changing
    // array_name fails to compile.
    static_assert(stated_elements(Record<R>::array_name) == std::tuple_size_v<std::remove_const_t<decltype(Record<R>::fields)>>,
                  "the array name must state the number of fields");
    // The length stated is the place of the first missing required field, not the size of the
    // array. A Design given as two elements lacks background at place 6 and yields "invalid length
    // 6, expected struct Design with 11 elements".
    return "invalid length " + std::to_string(missing) + ", expected " + std::string(Record<R>::array_name);
}

template <class R>
std::string_view field_key(std::size_t index) {
    std::string_view k;
    each_field<R>([&](std::size_t i, const auto& f) {
        if (i == index) k = f.key;
    });
    return k;
}

// The type word for error messages; an integer type other than the two tested here is called i32.
template <class T>
constexpr std::string_view int_word() {
    if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else return "i32";
}

// Two names are joined as "`html` or `rss`"; longer lists read "one of `none`, `left`, ...".
template <class E>
std::string variant_list() {
    const auto& names = Enum<E>::names;
    if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += "`" + std::string(names[i]) + "`";
    }
    return out;
}

// Compares exactly, upper and lower case included. When no name matches, out is left untouched and
// the caller builds the message.
template <class E>
bool lookup_variant(std::string_view name, E& out) {
    const auto& names = Enum<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (same_short(names[i], name)) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

template <class E>
std::string unknown_variant(std::string_view name) {
    return "unknown variant `" + std::string(name) + "`, expected " + variant_list<E>();
}

std::string describe(const Json& v) { return describe_json(v); }

std::string invalid_type(const Json& v, std::string_view expected) {
    return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

// Both limits are widened to the type of v, so the comparison never mixes signed with unsigned
// numbers.
template <class T>
bool in_range(std::int64_t v) {
    return v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
           v <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
}

// ---- Value path. ----
// Read from a const tree, the strings are copied; from a tree the caller gives up, they are
// moved out of it.

template <class J>
concept JsonSource = std::is_same_v<std::remove_const_t<J>, Json>;

// The members of an object of J, const when J is.
template <JsonSource J>
using ObjectOf = std::conditional_t<std::is_const_v<J>, const Json::object_t, Json::object_t>;

// All overloads are declared before the first body because they call each other both ways: records
// read their vectors, and vectors read their records.
template <JsonSource J>
Status read_v(J& v, std::string& out);
template <JsonSource J>
Status read_v(J& v, bool& out);
template <JsonSource J, IsInteger I>
Status read_v(J& v, I& out);
template <JsonSource J, IsEnum E>
Status read_v(J& v, E& out);
template <JsonSource J, IsRecord R>
Status read_v(J& v, R& out);
template <JsonSource J, class T>
Status read_v(J& v, std::vector<T>& out);

template <JsonSource J>
Status read_v(J& v, std::string& out) {
    if (!v.is_string()) return Error{invalid_type(v, "a string")};
    // The constness of the tree alone decides here between copy and move. After a move the tree
    // still has its string node, but the content must no longer be relied on.
    if constexpr (std::is_const_v<J>) {
        out = v.template get_ref<const std::string&>();
    } else {
        out = std::move(v.template get_ref<std::string&>());
    }
    return {};
}

template <JsonSource J>
Status read_v(J& v, bool& out) {
    const auto* b = v.template get_ptr<const Json::boolean_t*>();
    if (b == nullptr) return Error{invalid_type(v, "a boolean")};
    out = *b;
    return {};
}

template <JsonSource J, IsInteger I>
Status read_v(J& v, I& out) {
    // The stored number itself: get<>() would convert through a switch on the type.
    if (const auto* p = v.template get_ptr<const Json::number_unsigned_t*>()) {
        // The unsigned test has to come first: get_ptr for the signed type also accepts unsigned
        // nodes, and a value above the signed 64-bit maximum would then show up as negative.
        const std::uint64_t u = *p;
        // For a uint8_t field 255 passes, while 256 gives "invalid value: integer `256`, expected
        // u8".
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            return Error{"invalid value: integer `" + std::to_string(u) + "`, expected " + std::string(int_word<I>())};
        }
        out = static_cast<I>(u);
        return {};
    }
    if (const auto* p = v.template get_ptr<const Json::number_integer_t*>()) {
        const std::int64_t s = *p;
        // Refuses negative numbers for unsigned fields too, as the minimum of those types is 0.
        if (!in_range<I>(s)) {
            return Error{"invalid value: integer `" + std::to_string(s) + "`, expected " + std::string(int_word<I>())};
        }
        out = static_cast<I>(s);
        return {};
    }
    return Error{invalid_type(v, int_word<I>())};
}

template <JsonSource J, IsEnum E>
Status read_v(J& v, E& out) {
    if (const auto* s = v.template get_ptr<const Json::string_t*>()) {
        if (!lookup_variant(*s, out)) return Error{unknown_variant<E>(*s)};
        return {};
    }
    // A variant may also be written as a map from its name to null: {"html": null} means the same
    // as "html". Any other number of members or any other value is an error.
    if (v.is_object()) {
        if (v.size() != 1) return Error{"invalid value: map, expected map with a single key"};
        auto it = v.begin();
        if (!lookup_variant(it.key(), out)) return Error{unknown_variant<E>(it.key())};
        if (!it.value().is_null()) return Error{invalid_type(it.value(), "unit")};
        return {};
    }
    return Error{invalid_type(v, "string or map")};
}

// One reader per field, indexed by the field's place in the record.
template <JsonSource J, class R, std::size_t I>
Status read_field(J& v, R& rec) {
    return read_v(v, rec.*(std::get<I>(Record<R>::fields).member));
}

// Builds one function pointer per field, so a field's place leads straight to its reader without a
// sweep over the table. The index sequence must run over all fields in order for the places to
// agree.
template <JsonSource J, class R, std::size_t... I>
constexpr auto field_readers(std::index_sequence<I...>) {
    return std::array<Status (*)(J&, R&), sizeof...(I)>{&read_field<J, R, I>...};
}

template <JsonSource J, class R>
inline constexpr auto kFieldReaders = field_readers<J, R>(std::make_index_sequence<field_count<R>>{});

// The fields of a record that holds its defaults.
template <JsonSource J, IsRecord R>
Status read_fields(J& v, R& out) {
    constexpr std::size_t n = field_count<R>;
    constexpr const auto& readers = kFieldReaders<J, R>;
    SeenFields seen;
    if (v.is_object()) {
        // The parsed object holds its keys sorted, so faults come in key order.
        SortedKeyCursor<R> fields;
        // The loop variables are const exactly when the tree is, which carries the choice between
        // copying and moving down to each nested value.
        for (auto& [key, value] : v.template get_ref<ObjectOf<J>&>()) {
            int idx = fields.next(key);
            // Unknown keys are skipped together with their values, whatever these hold.
            if (idx < 0) continue;
            seen.set(static_cast<std::size_t>(idx));
            ZR_TRY(readers[static_cast<std::size_t>(idx)](value, out));
        }
        // Looked for only after all members have been read, so a bad value is reported ahead of a
        // missing field.
        int missing = first_missing<R>(seen);
        if (missing >= 0) return Error{missing_field(field_key<R>(static_cast<std::size_t>(missing)))};
        return {};
    }
    if (v.is_array()) {
        const std::size_t len = v.size();
        // Stops at the shorter of the two lengths, which keeps both the reader index and the shift
        // in seen in range.
        for (std::size_t i = 0; i < len && i < n; ++i) {
            seen.set(i);
            ZR_TRY(readers[i](v[i], out));
        }
        // Fields below len have all been read, so the search starts there. Optional fields at the
        // tail may be left out.
        int missing = first_missing<R>(seen, len);
        if (missing >= 0) {
            return Error{too_short_message<R>(missing)};
        }
        // Surplus elements are reported after the first n have been read, so a bad value among
        // those is reported first. An array this long cannot also lack a field.
        if (len > n) return Error{"invalid length " + std::to_string(len) + ", expected fewer elements in array"};
        return {};
    }
    return Error{invalid_type(v, Record<R>::name)};
}

template <JsonSource J, IsRecord R>
Status read_v(J& v, R& out) {
    // Clears what an earlier use left in out; without it an absent optional field would keep the
    // old value and not the default.
    out = R{};
    return read_fields(v, out);
}

template <JsonSource J, class T>
Status read_v(J& v, std::vector<T>& out) {
    if (!v.is_array()) return Error{invalid_type(v, "a sequence")};
    out.clear();
    // Sized for all the elements in advance, so items are not moved while the list grows.
    out.reserve(v.size());
    for (J& e : v) {
        // Made in place with its defaults, as read_v would make it again.
        T& item = out.emplace_back();
        if constexpr (IsRecord<T>) {
            ZR_TRY(read_fields(e, item));
        } else {
            ZR_TRY(read_v(e, item));
        }
    }
    return {};
}

// ---- Text path. ----

Status read_t(PullParser& p, std::string& out);
Status read_t(PullParser& p, bool& out);
template <IsInteger I>
Status read_t(PullParser& p, I& out);
template <IsEnum E>
Status read_t(PullParser& p, E& out);
template <IsRecord R>
Status read_t(PullParser& p, R& out);
template <class T>
Status read_t(PullParser& p, std::vector<T>& out);

Status read_t(PullParser& p, std::string& out) {
    p.skip_ws();
    // A value of another kind is turned away before read_string, so the message is about the type
    // expected and not about a missing quote.
    if (p.peek() != '"') return p.mismatch("a string");
    return p.read_string(out);
}

Status read_t(PullParser& p, bool& out) {
    p.skip_ws();
    int c = p.peek();
    if (c != 't' && c != 'f') return p.mismatch("a boolean");
    return p.read_bool(out);
}

template <IsInteger I>
Status read_t(PullParser& p, I& out) {
    p.skip_ws();
    int c = p.peek();
    // Only a minus sign or a digit can begin a JSON number, so anything else is reported as a
    // wrong type without being parsed as one.
    if (c != '-' && !(c >= '0' && c <= '9')) return p.mismatch(int_word<I>());
    PullParser::Number n;
    ZR_TRY(p.read_number(n));
    if (!n.integer) return p.fail("invalid type: " + PullParser::describe_number(n) + ", expected " + std::string(int_word<I>()));
    // The sign and the magnitude come separately. "-0" fits every type; other negatives need a
    // signed one and may reach one further than the positives: for 32 bits -2147483648 passes, as
    // the minimum is widened to 64 bits before it is negated.
    bool fits = n.negative ? (n.magnitude == 0 || (std::is_signed_v<I> && n.magnitude <= static_cast<std::uint64_t>(-static_cast<std::int64_t>(std::numeric_limits<I>::min()))))
                           : n.magnitude <= static_cast<std::uint64_t>(std::numeric_limits<I>::max());
    if (!fits) {
        return p.fail("invalid value: " + PullParser::describe_number(n) + ", expected " + std::string(int_word<I>()));
    }
    // The negation is done in 64 bits, where the magnitude of the smallest 32-bit number still has
    // a positive form.
    out = n.negative ? static_cast<I>(-static_cast<std::int64_t>(n.magnitude)) : static_cast<I>(n.magnitude);
    return {};
}

template <IsEnum E>
Status read_t(PullParser& p, E& out) {
    p.skip_ws();
    int c = p.peek();
    std::string name;
    if (c == '"') {
        ZR_TRY(p.read_string(name));
        if (!lookup_variant(name, out)) return p.fail(unknown_variant<E>(name));
        return {};
    }
    if (c == PullParser::kEof) return p.fail("EOF while parsing a value");
    // From here on the text must be a map with one known name and null, as in {"html": null}, the
    // same second form that the tree reader accepts.
    if (c != '{') return p.fail_peek("expected value");
    p.take();
    p.skip_ws();
    if (p.peek() == PullParser::kEof) return p.fail("EOF while parsing an object");
    if (p.peek() != '"') return p.fail_peek("expected value");
    ZR_TRY(p.read_string(name));
    if (!lookup_variant(name, out)) return p.fail(unknown_variant<E>(name));
    p.skip_ws();
    if (p.peek() == PullParser::kEof) return p.fail("EOF while parsing an object");
    if (p.peek() != ':') return p.fail_peek("expected `:`");
    p.take();
    p.skip_ws();
    // The first letter is enough to choose; read_null then has to take the whole word.
    if (p.peek() == 'n') {
        ZR_TRY(p.read_null());
    } else {
        return p.mismatch("unit");
    }
    p.skip_ws();
    if (p.peek() == PullParser::kEof) return p.fail("EOF while parsing an object");
    // A comma is refused here as well, which is what limits the map to a single member.
    if (p.peek() != '}') return p.fail_peek("expected value");
    p.take();
    return {};
}

template <IsRecord R>
Status read_t(PullParser& p, R& out) {
    constexpr std::size_t n = field_count<R>;
    // Gives absent optional fields their defaults and clears whatever the caller's record held.
    out = R{};
    SeenFields seen;
    p.skip_ws();
    int c = p.peek();
    if (c == '{') {
        p.take();
        p.skip_ws();
        // An empty object skips the loop but not the check for required fields below.
        if (p.peek() == '}') {
            p.take();
        } else {
            std::string key;
            for (;;) {
                p.skip_ws();
                int k = p.peek();
                if (k == PullParser::kEof) return p.fail("EOF while parsing an object");
                if (k != '"') return p.fail_peek("key must be a string");
                ZR_TRY(p.read_string(key));
                int idx = field_index<R>(key);
                // Tested as soon as the key is read, before its value. Only keys of the record are
                // tracked, so an unknown key may occur more than once.
                if (idx >= 0 && seen[static_cast<std::size_t>(idx)]) return p.fail("duplicate field `" + key + "`");
                p.skip_ws();
                int colon = p.peek();
                if (colon == PullParser::kEof) return p.fail("EOF while parsing an object");
                if (colon != ':') return p.fail_peek("expected `:`");
                p.take();
                if (idx < 0) {
                    // The value still has to be consumed, or the loop would take it for the
                    // separator.
                    ZR_TRY(p.skip_value());
                } else {
                    seen.set(static_cast<std::size_t>(idx));
                    ZR_TRY(with_field(out, static_cast<std::size_t>(idx), [&](auto& m) { return read_t(p, m); }));
                }
                p.skip_ws();
                int d = p.peek();
                if (d == ',') {
                    p.take();
                    p.skip_ws();
                    // Without this look ahead, {"id":"a",} would be reported at the top of the
                    // loop as a key that is not a string.
                    if (p.peek() == '}') return p.fail_peek("trailing comma");
                    continue;
                }
                if (d == '}') {
                    p.take();
                    break;
                }
                if (d == PullParser::kEof) return p.fail("EOF while parsing an object");
                return p.fail_peek("expected `,` or `}`");
            }
        }
        // The required fields can be judged only at the closing brace, since the keys may come in
        // any order.
        int missing = first_missing<R>(seen);
        if (missing >= 0) return p.fail(missing_field(field_key<R>(static_cast<std::size_t>(missing))));
        return {};
    }
    if (c == '[') {
        ZR_TRY(p.open_list());
        std::size_t count = 0;
        // No white space is skipped between open_list and this test, so the code relies on
        // open_list to leave the parser at the first element or at the bracket.
        if (p.peek() == ']') {
            p.take();
        } else {
            for (;;) {
                // Here count is always below n: it starts at 0, and the test at the end of the
                // loop returns before it could reach n.
                seen.set(count);
                ZR_TRY(with_field(out, count, [&](auto& m) { return read_t(p, m); }));
                ++count;
                p.skip_ws();
                int d = p.peek();
                if (d == ']') {
                    p.take();
                    break;
                }
                if (d == PullParser::kEof) return p.fail("EOF while parsing a list");
                if (d != ',') return p.fail_peek("expected `,` or `]`");
                p.take();
                p.skip_ws();
                // Comes before the test for too many elements, so a full list with a comma at its
                // end is reported as a trailing comma.
                if (p.peek() == ']') return p.fail_peek("trailing comma");
                // A list of exactly n elements has left the loop at its bracket; a comma after the
                // last field means that one more element follows.
                if (count == n) return p.fail_peek("trailing characters");
            }
        }
        // The elements read fill places 0 to count - 1, so only later required fields can be
        // missing. This gives the same message as the tree reader.
        int missing = first_missing<R>(seen, count);
        if (missing >= 0) {
            return p.fail(too_short_message<R>(missing));
        }
        return {};
    }
    return p.mismatch(Record<R>::name);
}

template <class T>
Status read_t(PullParser& p, std::vector<T>& out) {
    p.skip_ws();
    if (p.peek() != '[') return p.mismatch("a sequence");
    // Waits until the bracket has been seen, so a value of the wrong kind leaves the caller's list
    // as it was.
    out.clear();
    ZR_TRY(p.open_list());
    if (p.peek() == ']') {
        p.take();
        return {};
    }
    for (;;) {
        // A fresh item for each round, so nothing from one element can carry over to the next. It
        // joins the list only once it has been read in full.
        T item{};
        ZR_TRY(read_t(p, item));
        out.push_back(std::move(item));
        p.skip_ws();
        int d = p.peek();
        if (d == ']') {
            p.take();
            return {};
        }
        if (d == PullParser::kEof) return p.fail("EOF while parsing a list");
        if (d != ',') return p.fail_peek("expected `,` or `]`");
        p.take();
        p.skip_ws();
        if (p.peek() == ']') return p.fail_peek("trailing comma");
    }
}

// ---- Writer. ----

OrderedJson write_j(const std::string& s) { return OrderedJson(s); }
OrderedJson write_j(bool b) { return OrderedJson(b); }
template <IsInteger I>
OrderedJson write_j(I v) {
    // Widened to the tree's own 64-bit number types, keeping the sign kind; a uint8_t thus becomes
    // a number and not a character.
    if constexpr (std::is_signed_v<I>) return OrderedJson(static_cast<std::int64_t>(v));
    else return OrderedJson(static_cast<std::uint64_t>(v));
}
template <IsEnum E>
OrderedJson write_j(E v) {
    return OrderedJson(std::string(Enum<E>::names[static_cast<std::size_t>(v)]));
}
// Declared ahead of the vector overload, whose body calls it for lists of records, while the
// record's own body calls the vector overload.
template <IsRecord R>
OrderedJson write_j(const R& r);
template <class T>
OrderedJson write_j(const std::vector<T>& list) {
    // Made an array explicitly, so that an empty list is written as [] and not as null.
    OrderedJson a = OrderedJson::array();
    for (const T& e : list) a.push_back(write_j(e));
    return a;
}
template <IsRecord R>
OrderedJson write_j(const R& r) {
    OrderedJson o = OrderedJson::object();
    // OrderedJson keeps the order of insertion, so the members follow the table. Optional fields
    // are written too, whatever they hold.
    each_field<R>([&](std::size_t, const auto& f) { o[std::string(f.key)] = write_j(r.*(f.member)); });
    return o;
}

// The text writer: the same bytes as dump(2) of the tree above, made without building the tree.
struct TextOut {
    std::string& out;
    // The number of open brackets and braces; each adds two spaces to the start of a line.
    std::size_t depth = 0;
    void line_break() {
        out += '\n';
        out.append(depth * 2, ' ');
    }
};

void put_text(TextOut& w, std::string_view s) {
    if (!is_valid_utf8(s)) {
        // Rare: let the library apply its own replacement of the bad sequences.
        w.out += OrderedJson(std::string(s)).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string& out = w.out;
    out += '"';
    // Start of the stretch not yet copied. Plain bytes are only counted and then appended in one
    // piece: for a"b the quote at 1 copies a, writes the escape and sets run to 2, and the last
    // append brings b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up pass unchanged, since the text is known to be valid UTF-8 by now.
        // JSON demands escapes only for the quote, the backslash and the control characters below
        // 0x20.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out.append(esc, sizeof esc);
            }
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}
void put_j(TextOut& w, const std::string& s) { put_text(w, s); }
void put_j(TextOut& w, bool b) { w.out += b ? "true" : "false"; }
template <IsInteger I>
void put_j(TextOut& w, I v) {
    // A 64-bit integer takes at most 20 characters, sign included, so the conversion cannot run
    // out of room and its error code needs no test.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    w.out.append(buf, r.ptr);
}
template <IsEnum E>
void put_j(TextOut& w, E v) {
    put_text(w, Enum<E>::names[static_cast<std::size_t>(v)]);
}
template <IsRecord R>
void put_j(TextOut& w, const R& r);
template <class T>
void put_j(TextOut& w, const std::vector<T>& list) {
    // An empty list stays on one line, as the library prints it; the general path would put a line
    // break between the brackets.
    if (list.empty()) {
        w.out += "[]";
        return;
    }
    w.out += '[';
    ++w.depth;
    bool first = true;
    for (const T& e : list) {
        if (!first) w.out += ',';
        first = false;
        w.line_break();
        put_j(w, e);
    }
    // Lowered before the line break, so that the closing bracket lines up with the line that
    // opened the list.
    --w.depth;
    w.line_break();
    w.out += ']';
}
template <IsRecord R>
void put_j(TextOut& w, const R& r) {
    w.out += '{';
    ++w.depth;
    each_field<R>([&](std::size_t i, const auto& f) {
        // The comma goes in front of every field but the first, so none is left over after the
        // last.
        if (i > 0) w.out += ',';
        w.line_break();
        put_text(w, f.key);
        w.out += ": ";
        put_j(w, r.*(f.member));
    });
    --w.depth;
    w.line_break();
    w.out += '}';
}

template <IsRecord R>
std::string write_text(const R& r, std::size_t size_hint) {
    std::string out;
    // Only a guess at the size: longer output makes the string grow, and the result is the same.
    out.reserve(size_hint);
    TextOut w{out};
    put_j(w, r);
    return out;
}

// About what one widget or video takes in pretty text; saves regrowing the buffer.
std::size_t design_size_hint(const Design& d) { return 1024 + (d.widgets.size() + d.videos.size()) * 512; }

template <IsRecord R, JsonSource J>
Result<R> read_value_record(J& v) {
    // Made with its defaults, as read_fields expects, so the extra reset in read_v is not needed.
    // After a failure the half-filled record is dropped and only the error goes out.
    R out{};
    if (auto st = read_fields(v, out); !st) return std::move(st).take_error();
    return out;
}

}  // namespace

// The const tree makes the readers copy the strings, so the caller's tree is unchanged.
Result<Design> read_design_value(const Json& v) { return read_value_record<Design>(v); }
// Inside the function v is a plain non-const Json, which selects the moving readers. The caller
// must not count on the strings in the tree afterwards, even after an error, since fields before
// the fault may already have been moved out.
Result<Design> take_design_value(Json&& v) { return read_value_record<Design>(v); }
Result<Player> read_player_value(const Json& v) { return read_value_record<Player>(v); }
Result<FeedbackPayload> read_feedback_value(const Json& v) { return read_value_record<FeedbackPayload>(v); }

Result<Design> read_design_text(std::string_view text) {
    PullParser p(text);
    Design d;
    if (auto st = read_t(p, d); !st) return std::move(st).take_error();
    // One design must make up the whole text: white space may follow it, anything else is an error
    // even though the design itself was read.
    p.skip_ws();
    if (!p.at_end()) return p.fail_peek("trailing characters");
    return d;
}

// The templates are private to this file, so each record type gets an ordinary function here. A
// new record needs its table above and a line in this list.
OrderedJson to_json(const Design& d) { return write_j(d); }
OrderedJson to_json(const Widget& w) { return write_j(w); }
OrderedJson to_json(const VideoWindow& v) { return write_j(v); }
OrderedJson to_json(const Background& b) { return write_j(b); }
OrderedJson to_json(const Overlay& o) { return write_j(o); }
OrderedJson to_json(const Player& p) { return write_j(p); }
OrderedJson to_json(const FeedbackPayload& f) { return write_j(f); }
OrderedJson to_json(const FeedbackAttachment& a) { return write_j(a); }
OrderedJson to_json(const FeedPreview& f) { return write_j(f); }
OrderedJson to_json(const FeedItem& i) { return write_j(i); }
OrderedJson to_json(const FrameCheckResult& r) { return write_j(r); }
OrderedJson to_json(const UpdateInfo& u) { return write_j(u); }
OrderedJson to_json(const PlayerInfo& p) { return write_j(p); }
OrderedJson to_json(const UploadProgress& p) { return write_j(p); }

// The hint grows with the lists: two widgets and one video give 1024 + 3 * 512 = 2560 bytes.
std::string write_design_pretty(const Design& d) { return write_text(d, design_size_hint(d)); }

// The value must be one of the declared enumerators, since its number is the index. The views
// returned here point at string literals and stay valid for the whole run.
std::string_view variant_name(LayoutMode v) { return Enum<LayoutMode>::names[static_cast<std::size_t>(v)]; }
std::string_view variant_name(WidgetKind v) { return Enum<WidgetKind>::names[static_cast<std::size_t>(v)]; }
std::string_view variant_name(RssFontSize v) { return Enum<RssFontSize>::names[static_cast<std::size_t>(v)]; }
std::string_view variant_name(RssPictureLocation v) { return Enum<RssPictureLocation>::names[static_cast<std::size_t>(v)]; }
std::string_view variant_name(AspectRatioLock v) { return Enum<AspectRatioLock>::names[static_cast<std::size_t>(v)]; }
std::string_view variant_name(BackgroundKind v) { return Enum<BackgroundKind>::names[static_cast<std::size_t>(v)]; }
std::string_view variant_name(OverlayKind v) { return Enum<OverlayKind>::names[static_cast<std::size_t>(v)]; }

}  // namespace zr
