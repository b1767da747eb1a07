/*
 * Checks that symbols bound at run time are resolved one group at a time. A group gets its
 * libraries, its symbols, each with the index of its library, and an array of slots that start at
 * a placeholder address. load() then either points the slots at their functions or leaves the
 * array as it was and names what is missing. The last test uses a group registered during static
 * initialization.
 */
#include "platform/DeferredLibraries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <string>

namespace {

/// What a slot holds before its group is loaded (the stubs' binder, in a
/// binary the build made).
char binder;

/// The function `name` of zlib, as the loader finds it.
void* zlibFunction(const char* name)
{
    void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    // A fatal assertion needs a function returning void, so this records the failure and the next
    // line copes with the null handle.
    EXPECT_NE(zlib, nullptr);
    return zlib != nullptr ? dlsym(zlib, name) : nullptr;
}

TEST(DeferredLibraries, LoadingPointsEverySlotAtItsFunction)
{
    constexpr std::array<const char*, 1> libraries{"libz.so.1"};
    constexpr std::array<platform::DeferredSymbol, 2> symbols{{{"zlibVersion", 0}, {"crc32", 0}}};
    std::array<void*, 2> slots{&binder, &binder};
    platform::DeferredLibraryGroup group("compression", libraries, symbols, slots.data());
    EXPECT_FALSE(group.loaded());

    std::string error;
    ASSERT_TRUE(group.load(error)) << error;
    EXPECT_TRUE(group.loaded());
    EXPECT_EQ(slots[0], zlibFunction("zlibVersion"));
    EXPECT_EQ(slots[1], zlibFunction("crc32"));
    const auto version = reinterpret_cast<const char* (*)()>(slots[0]);
    EXPECT_EQ(std::string(version()).front(), '1');

    // A later load keeps what the first one found.
    slots[1] = &binder;
    EXPECT_TRUE(group.load(error));
    EXPECT_EQ(slots[1], &binder);
}

TEST(DeferredLibraries, WhatCannotBeFoundLeavesTheSlotsAndIsNamed)
{
    const struct {
        const char* missingLibrary;
        const char* function;
        const char* named;
    } cases[] = {
        {"libnot-a-library-anywhere.so.7", "zlibVersion", "libnot-a-library-anywhere.so.7"},
        {nullptr, "no_such_function_in_zlib", "no_such_function_in_zlib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // Without a missing library the second entry is zlib again, so the function name is the
        // one thing that cannot be found.
        const std::array<const char*, 2> libraries{"libz.so.1",
                                                   c.missingLibrary != nullptr ? c.missingLibrary : "libz.so.1"};
        const std::array<platform::DeferredSymbol, 2> symbols{{{"crc32", 0}, {c.function, 1}}};
        std::array<void*, 2> slots{&binder, &binder};
        platform::DeferredLibraryGroup group("compression", libraries, symbols, slots.data());
        // The second attempt shows that a failed load does not count as loaded and reports its
        // error again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string error;
            EXPECT_FALSE(group.load(error));
            EXPECT_NE(error.find(c.named), std::string::npos) << error;
            EXPECT_FALSE(group.loaded());
            // crc32 could be resolved from the first library, yet its slot must stay unchanged
            // too: a failed load leaves no partial result.
            EXPECT_EQ(slots, (std::array<void*, 2>{&binder, &binder}));
        }
    }
}

// A group of this program, registered while it starts as the build's are.
constexpr std::array<const char*, 1> kRegisteredLibraries{"libz.so.1"};
constexpr std::array<platform::DeferredSymbol, 1> kRegisteredSymbols{{{"adler32", 0}}};
std::array<void*, 1> registeredSlots{&binder};
platform::DeferredLibraryGroup registeredGroup("compression", kRegisteredLibraries, kRegisteredSymbols,
                                               registeredSlots.data());
// Variables of one source file are initialized in order of definition, so this must stay below the
// group it registers.
const bool kRegistered = platform::registerDeferredLibraries(registeredGroup);

TEST(DeferredLibraries, TheProgramsGroupsAreLoadedTogether)
{
    ASSERT_TRUE(kRegistered);
    std::string error;
    EXPECT_TRUE(platform::loadDeferredLibraries(error)) << error;
    EXPECT_TRUE(registeredGroup.loaded());
    EXPECT_EQ(registeredSlots[0], zlibFunction("adler32"));
}

} // namespace
