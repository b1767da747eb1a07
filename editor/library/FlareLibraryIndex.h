#pragma once

#include "editor/library/FlareDirectoryLoader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VY {
class LogChannel;
}

namespace ORV {

/// What a library pane lists: the library's files read into categories,
/// numbered as the grid's sections, with the name filter, the sections'
/// open states and, for the element library, categories of built-in items
/// that need no file. The library's data source answers the grid from it.
class FlareLibraryIndex {
public:
    /// Built-in items per category name: element type codes.
    using BuiltInCategories = std::map<std::string, std::vector<std::int32_t>>;

    /// Log lines go to `log` (the pane's channel), which must outlive the
    /// index.
    explicit FlareLibraryIndex(VY::LogChannel& log) : log_(log) {}

    /// Reads the library once: the shared folder's tree (read-only), then
    /// each folder inside the user folder (the user's files lying directly
    /// in it are not listed). Does nothing while loaded; true when it read.
    bool load(const std::string& sharedFolder, const std::string& userFolder);
    /// Reads the same folders again when the library was loaded; true when
    /// it read.
    bool reload();
    bool loaded() const noexcept { return loaded_; }

    /// A new name filter reloads; the same one does nothing. True when it
    /// reloaded.
    bool setFilter(const std::string& text);
    const std::string& filter() const noexcept { return nameFilter_; }

    /// Categories that always show, with their items first (the element
    /// library's "Built-in Elements"); set before the first load.
    void setBuiltInCategories(BuiltInCategories categories) { builtIns_ = std::move(categories); }
    const BuiltInCategories& builtInCategories() const noexcept { return builtIns_; }

    /// The preference key of a section's open state is this prefix + the
    /// category name; without a prefix the states are not stored.
    void setPrefPrefix(const std::string& prefix) { prefPrefix_ = prefix; }
    const std::string& prefPrefix() const noexcept { return prefPrefix_; }

    int sectionCount() const noexcept { return static_cast<int>(sectionNames_.size()); }
    /// The category of section `index`; empty for an index without one.
    const std::string& sectionName(int index) const;
    /// Built-in items of the section, then its files.
    int itemCount(int section) const;
    /// The category name, with " (n)" when it holds n > 0 items; false for
    /// an index without a section.
    bool titleForSection(int section, std::string& title) const;

    /// The built-in code of item `item` of the section, or -1 when that item
    /// is a file or does not exist.
    std::int32_t builtInCodeAt(int section, int item) const;
    /// The file of item `item` of the section (after its built-ins), or null.
    const FlareFileEntry* fileAt(int section, int item) const;
    const FlareCategoryMap& categories() const noexcept { return categories_; }

    /// Whether the section is open: the user's last choice for its category,
    /// from the preferences the first time it is asked, else open.
    bool isSectionExpanded(int section);
    /// Remembers the user's choice for the section, in the preferences too.
    void setSectionExpanded(int section, bool open);

    /// Appends the category names in section order.
    void getCategoryNames(std::vector<std::string>& names) const;

private:
    void rebuildIndex();

    VY::LogChannel& log_;
    std::string sharedFolder_;
    std::string userFolder_;
    bool loaded_ = false;
    std::vector<std::string> sectionNames_;
    FlareCategoryMap categories_;
    BuiltInCategories builtIns_;
    std::map<std::string, bool> expandedCache_;
    std::string prefPrefix_;
    std::string nameFilter_;
};

} // namespace ORV
