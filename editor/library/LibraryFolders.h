// Include circle with PresetFiles: the library's folders hold preset files, which are found through them.
#pragma once

#include <string>
#include <string_view>

namespace ORV {

/// The two roots of the libraries on disk, each ending with "/", or empty
/// when the folder cannot be named:
/// - shared: "<shared data>/Quillane/ZarnelOrvane/", installed with the
///   program and read-only to the editor;
/// - user: "<Documents>/Quillane/Zarnel Orvane/", the user's own presets.
struct LibraryRoots {
    std::string shared;
    std::string user;

    /// The roots of the known folders, as the environment names them now.
    static LibraryRoots current();
};

// The four library folders: a root + "Presets" or "Elements", without a
// final separator; empty when the root is.
std::string sharedPresetsFolder(const LibraryRoots& roots = LibraryRoots::current());
std::string userPresetsFolder(const LibraryRoots& roots = LibraryRoots::current());
std::string sharedElementsFolder(const LibraryRoots& roots = LibraryRoots::current());
std::string userElementsFolder(const LibraryRoots& roots = LibraryRoots::current());

/// The name of the folder below each user library that the editor writes
/// into.
inline constexpr std::string_view kCustomFolderName = "Custom";
/// The category of a preset saved without one.
inline constexpr std::string_view kUncategorizedName = "Uncategorized";

/// A name the user typed, made fit to be one component of a library path:
/// separators and control characters become "_", blanks and dots at either
/// end go (so "." and ".." are left empty), and at most 200 bytes are kept,
/// never cutting a UTF-8 character. Empty when nothing is left.
std::string libraryNameComponent(std::string_view typed);

/// Where a new preset goes: the user's "Presets" folder, "Custom", the
/// category (or "Uncategorized"), then the name (or "Custom") + ".qfp".
/// Typed names pass through libraryNameComponent, so the path always lies
/// inside "Custom". Empty when the user's folder cannot be named.
std::string newPresetFilePath(std::string_view name, std::string_view category,
                              const LibraryRoots& roots = LibraryRoots::current());

/// Where a new element preset goes: the user's "Elements" folder, "Custom",
/// the category folder when there is one, then the name (or "Custom") +
/// ".qfp". Empty when the user's folder cannot be named.
std::string newElementFilePath(std::string_view name, std::string_view category,
                               const LibraryRoots& roots = LibraryRoots::current());

/// Whether `path` lies strictly inside `folder`, compared component by
/// component after resolving "." and ".." in the text (links are not
/// followed).
bool isInsideFolder(std::string_view path, std::string_view folder);

} // namespace ORV
