// Key codes, typed characters and the double-click rule of the view.

#include "toolkit/window/DoubleClickRule.h"
#include "toolkit/window/KeyMapping.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Each row is checked in two steps: the GDK keyval gives a key code, and that code gives the pane
// key. A pane key of 0 means the key has none, and a code of 0, as for é, means the key has no
// code at all.
TEST(KeyMapping, KeysTakeTheCodesTheToolkitNumbersThemBy)
{
    struct Case {
        unsigned keyval;
        std::int32_t code;
        std::int32_t paneKey;
    };
    const Case cases[] = {
        {GDK_KEY_a, 65, 0},        {GDK_KEY_Z, 90, 0},          {GDK_KEY_5, 53, 0},
        {GDK_KEY_KP_5, 53, 0},     {GDK_KEY_Left, 37, 28},      {GDK_KEY_Up, 38, 30},
        {GDK_KEY_Right, 39, 29},   {GDK_KEY_Down, 40, 31},      {GDK_KEY_KP_Left, 37, 28},
        {GDK_KEY_Delete, 46, 127}, {GDK_KEY_KP_Delete, 46, 127}, {GDK_KEY_Control_R, 17, 0},
        {GDK_KEY_Shift_L, 16, 0},  {GDK_KEY_Alt_L, 18, 0},      {GDK_KEY_space, 32, 0},
        {GDK_KEY_Return, 13, 0},   {GDK_KEY_F5, 116, 0},        {GDK_KEY_ISO_Left_Tab, 9, 0},
        {GDK_KEY_plus, 187, 0},    {GDK_KEY_eacute, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VY::virtualKeyOf(c.keyval), c.code) << c.keyval;
        // The pane key is derived from the code, not the keyval, so the keypad's Left (37) must
        // give 28 just as the plain Left does.
        EXPECT_EQ(VY::paneKeyOf(VY::virtualKeyOf(c.keyval)), c.paneKey) << c.keyval;
    }
}

// One key press can yield several values, one per UTF-8 byte: é gives two and the euro sign three.
// Ctrl with a letter gives its place in the alphabet whatever the case, so Z gives 26, while
// Ctrl+1 gives an empty list.
TEST(KeyMapping, KeysTypeControlCharactersAndUtf8Bytes)
{
    struct Case {
        unsigned keyval;
        bool ctrl;
        bool alt;
        std::vector<std::int32_t> typed;
    };
    const Case cases[] = {
        {GDK_KEY_a, false, false, {97}},
        {GDK_KEY_A, false, false, {65}},
        {GDK_KEY_c, true, false, {3}}, // Ctrl+C
        {GDK_KEY_Z, true, false, {26}},
        {GDK_KEY_1, true, false, {}},
        {GDK_KEY_a, false, true, {}}, // Alt combinations type nothing
        {GDK_KEY_BackSpace, false, false, {8}},
        {GDK_KEY_Tab, false, false, {9}},
        {GDK_KEY_KP_Enter, false, false, {13}},
        {GDK_KEY_Escape, true, false, {27}},
        {GDK_KEY_Delete, false, false, {}}, // Delete comes as key 127 only
        {GDK_KEY_Left, false, false, {}},
        {GDK_KEY_Shift_L, false, false, {}},
        {GDK_KEY_eacute, false, false, {0xC3, 0xA9}},
        {GDK_KEY_EuroSign, false, false, {0xE2, 0x82, 0xAC}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VY::typedCharacters(c.keyval, c.ctrl, c.alt), c.typed) << c.keyval;
    }
}

TEST(DoubleClickRule, ASecondQuickNearPressOfTheSameButtonIsADoubleClick)
{
    struct Press {
        int button;
        // Unsigned, so the gap survives the wrap: 0x10 minus 0xFFFFFF00 is 0x110, or 272, which is
        // within 400.
        std::uint32_t time;
        Point at;
        bool isDouble;
    };
    const std::vector<std::vector<Press>> series = {
        {{1, 1000, {10, 10}, false}, {1, 1400, {15, 5}, true}, {1, 1500, {15, 5}, false}}, // third starts anew
        {{1, 1000, {10, 10}, false}, {1, 1401, {10, 10}, false}},                         // too slow
        {{1, 1000, {10, 10}, false}, {1, 1100, {16, 10}, false}},                         // too far
        {{1, 1000, {10, 10}, false}, {3, 1100, {10, 10}, false}, {3, 1200, {10, 10}, true}}, // per button
        {{1, 0xFFFFFF00u, {0, 0}, false}, {1, 0x10u, {0, 0}, true}},                       // the clock wraps
    };
    for (std::size_t s = 0; s < series.size(); ++s) {
        // A new rule for each series, since it remembers the previous press. Both limits are
        // inclusive: a gap of 400 and a move of 5 still count, 401 or 6 do not.
        VY::DoubleClickRule rule(400, 5);
        for (std::size_t i = 0; i < series[s].size(); ++i) {
            const Press& p = series[s][i];
            EXPECT_EQ(rule.press(p.button, p.time, p.at), p.isDouble) << "series " << s << " press " << i;
        }
    }
}

} // namespace
