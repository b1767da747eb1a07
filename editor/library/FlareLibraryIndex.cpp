/*
 * Builds the library's sections from the shared and user folders and answers questions about them
 * by section and item number. A load fills the category map, adds the built-in categories and then
 * rebuilds the list of section names that the lookups go through. Within a section, built-in items
 * come first and files follow, and the item methods share that numbering. Changing the filter
 * repeats the load with the remembered folders. The open or closed state is kept by section name,
 * apart from the loaded data.
 */
#include "editor/library/FlareLibraryIndex.h"

#include "core/Logger.h"
#include "core/PrefManager.h"

#include <boost/filesystem.hpp>

#include <ostream>

namespace ORV {

namespace {

namespace fs = boost::filesystem;

/// Walks every folder lying directly in `userFolder`.
void loadUserFolders(FlareDirectoryLoader& loader, VY::LogChannel& log, const std::string& userFolder,
                     const std::string& nameFilter)
{
    boost::system::error_code error;
    fs::directory_iterator entries(userFolder, error);
    if (error) {
        log.warning() << "Unable to read presets path [" << userFolder << "] [" << error.message() << "]"
                      << std::endl;
        return;
    }
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) {
            break;
        }
        boost::system::error_code statusError;
        // Only folders are passed on, so preset files lying directly in the user folder are not
        // listed.
        if (fs::is_directory(fs::status(entries->path(), statusError)) && !statusError) {
            loader.loadFolder(entries->path().string(), false, nameFilter);
        }
    }
    // A failed step can also turn the iterator into the end iterator and finish the loop by its
    // condition, so the error is tested again here.
    if (error) {
        log.warning() << "Unable to read presets path [" << userFolder << "] [" << error.message() << "]"
                      << std::endl;
    }
}

// True for anything that exists at the path. A plain file therefore passes, and loadUserFolders
// then logs that it cannot be read as a folder.
bool folderExists(const std::string& path)
{
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status);
}

} // namespace

bool FlareLibraryIndex::load(const std::string& sharedFolder, const std::string& userFolder)
{
    if (loaded_) {
        return false;
    }
    // Set before the folders are read, so a load that finds nothing still counts and a later call
    // does not repeat it.
    loaded_ = true;
    sharedFolder_ = sharedFolder;
    userFolder_ = userFolder;

    // Each load needs a fresh loader, since one that remembers its visited folders would skip them
    // on a reload. Shared folders go first, so a folder also reached through a user link stays
    // listed as read-only.
    FlareDirectoryLoader loader(log_);
    if (!sharedFolder.empty()) {
        log_.info() << "Loading default presets from [" << sharedFolder << "]" << std::endl;
        loader.loadFolder(sharedFolder, true, nameFilter_);
    }
    if (!userFolder.empty() && folderExists(userFolder)) {
        log_.info() << "Loading presets from [" << userFolder << "]" << std::endl;
        loadUserFolders(loader, log_, userFolder, nameFilter_);
    } else {
        log_.warning() << "Presets path [" << userFolder << "] does not exist" << std::endl;
    }
    categories_ = loader.takeCategories();
    for (const auto& [name, codes] : builtIns_) {
        // Gives a built-in category a section even without files, and leaves the files alone when
        // a folder has the same name.
        categories_.try_emplace(name);
    }
    rebuildIndex();
    return true;
}

bool FlareLibraryIndex::reload()
{
    if (!loaded_) {
        return false;
    }
    loaded_ = false;
    // The members are passed by reference and assigned to themselves inside load, which
    // std::string permits.
    return load(sharedFolder_, userFolder_);
}

bool FlareLibraryIndex::setFilter(const std::string& text)
{
    if (text == nameFilter_) {
        return false;
    }
    nameFilter_ = text;
    // Before the first load this returns false, but the stored filter is applied when that load
    // comes.
    return reload();
}

void FlareLibraryIndex::rebuildIndex()
{
    // The names follow the map's byte order, so section numbers can shift after a reload; the
    // names are the lasting key.
    sectionNames_.clear();
    for (const auto& [name, files] : categories_) {
        sectionNames_.push_back(name);
    }
}

const std::string& FlareLibraryIndex::sectionName(int index) const
{
    // Static because the function returns a reference, which must outlive the call for a bad index
    // too.
    static const std::string kNone;
    return index >= 0 && index < sectionCount() ? sectionNames_[static_cast<std::size_t>(index)] : kNone;
}

int FlareLibraryIndex::itemCount(int section) const
{
    const std::string& name = sectionName(section);
    std::size_t count = 0;
    if (const auto builtIns = builtIns_.find(name); builtIns != builtIns_.end()) {
        count += builtIns->second.size();
    }
    if (const auto files = categories_.find(name); files != categories_.end()) {
        count += files->second.size();
    }
    // The range test makes a bad section count as 0 whatever the lookups above found.
    return section >= 0 && section < sectionCount() ? static_cast<int>(count) : 0;
}

bool FlareLibraryIndex::titleForSection(int section, std::string& title) const
{
    if (section < 0 || section >= sectionCount()) {
        return false;
    }
    title = sectionName(section);
    // A section with 12 items reads "Name (12)"; an empty one shows its name alone.
    if (const int count = itemCount(section); count > 0) {
        title += " (" + std::to_string(count) + ")";
    }
    return true;
}

std::int32_t FlareLibraryIndex::builtInCodeAt(int section, int item) const
{
    const auto builtIns = builtIns_.find(sectionName(section));
    if (section < 0 || section >= sectionCount() || item < 0 || builtIns == builtIns_.end() ||
        static_cast<std::size_t>(item) >= builtIns->second.size()) {
        return -1;
    }
    return builtIns->second[static_cast<std::size_t>(item)];
}

const FlareFileEntry* FlareLibraryIndex::fileAt(int section, int item) const
{
    if (section < 0 || section >= sectionCount() || item < 0) {
        return nullptr;
    }
    const std::string& name = sectionName(section);
    std::size_t index = static_cast<std::size_t>(item);
    if (const auto builtIns = builtIns_.find(name); builtIns != builtIns_.end()) {
        if (index < builtIns->second.size()) {
            return nullptr;
        }
        // With 28 built-ins, item 27 is still a built-in and gives null, while item 30 becomes
        // file 2.
        index -= builtIns->second.size();
    }
    const auto files = categories_.find(name);
    if (files == categories_.end() || index >= files->second.size()) {
        return nullptr;
    }
    // The pointer refers into categories_, so it must not be kept across a reload, which replaces
    // the map.
    return &files->second[index];
}

bool FlareLibraryIndex::isSectionExpanded(int section)
{
    const std::string& name = sectionName(section);
    // The cache is keyed by name, so a section keeps its state when filtering moves it to another
    // number.
    if (const auto cached = expandedCache_.find(name); cached != expandedCache_.end()) {
        return cached->second;
    }
    bool open = true;
    if (!prefPrefix_.empty()) {
        const std::string key = prefPrefix_ + name;
        VY::PrefManager& prefs = VY::PrefManager::instance();
        // The default is registered before the read, so a section without a stored value starts
        // open; a value other than 1 means closed.
        prefs.intDefaults[key] = 1;
        std::int32_t value = 1;
        prefs.getInt(key, value);
        open = value == 1;
    }
    expandedCache_[name] = open;
    return open;
}

void FlareLibraryIndex::setSectionExpanded(int section, bool open)
{
    const std::string& name = sectionName(section);
    // The cache is updated even without a preference prefix, in which case the state lasts as long
    // as this index.
    expandedCache_[name] = open;
    if (!prefPrefix_.empty()) {
        VY::PrefManager::instance().setInt(prefPrefix_ + name, open ? 1 : 0);
    }
}

void FlareLibraryIndex::getCategoryNames(std::vector<std::string>& names) const
{
    // Appends, so names already in the caller's vector stay in front.
    names.insert(names.end(), sectionNames_.begin(), sectionNames_.end());
}

} // namespace ORV
