/*
 * Registers the commands that save and open projects and that pick images, joining the app's file
 * dialogs to the functions of project_file. Saving and opening each come in two forms, one that
 * asks the user for a file and one that takes the path from the arguments. Opening a project and
 * picking an image both place pictures in the backgrounds folder under the settings folder, so a
 * design refers to copies kept there. A cancelled dialog gives null, not an error.
 */
#include <algorithm>

#include "config/settings_dir.hpp"
#include "lib/commands/command.hpp"
#include "lib/project/project_file.hpp"
#include "platform/files.hpp"

namespace zr {

namespace {

const std::vector<FileFilter>& project_filters() {
    static const std::vector<FileFilter> f{{"Lumatrope Zirerir Project", {"sig"}}};
    return f;
}

// The same folder that pick_image copies into, so a picked image counts as one of the store's own
// files when a project is read.
ImageStore image_store(const CommandArgs& a) {
    return ImageStore{backgrounds_dir(a.runtime().settings_dir), a.runtime().now_ns};
}

// Shared by both load commands. The path to open and the path to answer are separate because one
// caller has a native path that must be made into text, while the other returns the text it was
// given.
Answer open_from(const CommandArgs& a, const std::filesystem::path& path, const std::string& answered_path) {
    auto file = platform::ReadFile::open(path);
    if (!file) return Error{"read " + path_text(path) + ": " + file.error()};
    auto design = read_project(*file, image_store(a));
    if (!design) return std::move(design).take_error();
    return project_open_result(*design, answered_path);
}

struct PickerKind {
    std::vector<FileFilter> filters;
    // Checked again after the dialog, since the filters only steer what the dialog offers. Written
    // without a dot, as path_extension gives them.
    std::vector<std::string> extensions;
    const char* refusal;
    const char* prefix;
    const char* copy_failure;
    bool keep_extension;  // false: always "png"
};

// Answers the path of the stored copy, not of the chosen file, so the design does not depend on
// the original staying where it was.
Answer pick_image(const CommandArgs& a, const PickerKind& kind) {
    auto chosen = a.app().dialogs().open_file(kind.filters);
    if (!chosen) return OrderedJson(nullptr);
    std::string ext = path_extension(chosen->native());
    if (std::find(kind.extensions.begin(), kind.extensions.end(), ext) == kind.extensions.end()) {
        return Error{kind.refusal};
    }
    const std::filesystem::path dir = backgrounds_dir(a.runtime().settings_dir);
    // The folder may not exist before the first image is stored, and the copy below writes
    // straight into it.
    if (auto made = platform::make_dirs(dir); !made) return Error{"create " + path_text(dir) + ": " + made.error()};
    // The time only serves to make the name unique. Without a clock it is 0, and the store counts
    // up from there past names already taken.
    const std::int64_t now = a.runtime().now_ns ? a.runtime().now_ns() : 0;
    // With keep_extension, photo.jpeg stored at time 1700 becomes background-1700.jpeg.
    auto stored = store_unique_copy(*chosen, dir, kind.prefix, kind.keep_extension ? ext : "png", now);
    if (!stored) return Error{std::string(kind.copy_failure) + stored.error()};
    return OrderedJson(path_text(*stored));
}

}  // namespace

void register_project_commands(CommandTable& t) {
    t.add("save_project", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto design = a.record<Design>("design", read_design_value);
        if (!design) return std::move(design).take_error();
        auto chosen = a.app().dialogs().save_file(default_project_file_name(design->name), project_filters());
        // Null means that nothing was saved; after a save the answer is the chosen path, so the
        // caller can tell the two apart.
        if (!chosen) return OrderedJson(nullptr);
        if (auto saved = save_project(*design, *chosen); !saved) return std::move(saved).take_error();
        return OrderedJson(path_text(*chosen));
    });

    t.add("save_project_to", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto design = a.record<Design>("design", read_design_value);
        if (!design) return std::move(design).take_error();
        auto path = a.text("path");
        if (!path) return std::move(path).take_error();
        if (auto saved = save_project(*design, *path); !saved) return std::move(saved).take_error();
        // Here null means success, unlike in save_project: there is no dialog to cancel, and the
        // caller already knows the path.
        return OrderedJson(nullptr);
    });

    t.add("load_project", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto chosen = a.app().dialogs().open_file(project_filters());
        if (!chosen) return OrderedJson(nullptr);
        return open_from(a, *chosen, path_text(*chosen));
    });

    t.add("load_project_from", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto path = a.text("path");
        if (!path) return std::move(path).take_error();
        return open_from(a, *path, *path);
    });

    t.add("pick_background_image", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        // Built once, on the first call. The extension of the copy is kept because both JPEG and
        // PNG are accepted.
        static const PickerKind kind{{{"Image (PNG, JPG)", {"png", "jpg", "jpeg"}}},
                                     {"png", "jpg", "jpeg"},
                                     "unsupported image file type (expected .png, .jpg, or .jpeg)",
                                     "background-",
                                     "copy background image: ",
                                     true};
        return pick_image(a, kind);
    });

    t.add("pick_overlay_image", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        static const PickerKind kind{{{"PNG Image", {"png"}}},
                                     {"png"},
                                     "unsupported image file type (expected .png)",
                                     "overlay-",
                                     "copy overlay image: ",
                                     false};
        return pick_image(a, kind);
    });
}

}  // namespace zr
