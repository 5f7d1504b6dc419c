// Parsing 'MBAR' and 'MENU' resources: the accepted shapes and every way a
// resource can be cut short or run on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/kit/resource_fork_builder.h"
#include "toolbox/menus/menus.h"

namespace {

struct MbarCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
    uint32_t count;
};

// An MBAR resource is parsed as a 16-bit big-endian count followed by exactly that many 16-bit
// IDs, so the byte length must equal 2 + 2 × count. For example, {0, 2, 0, 128, 0xFF, 0xFF} is
// count 2 in 6 bytes and is accepted. One extra pair, or one pair fewer, gives status 1.
TEST(MenuParse, MenuBars) {
    // 64 IDs is the largest count accepted, and it matches the 64-entry ids array below. 65 is one
    // past that limit, and the resource is refused even though its length is consistent.
    std::vector<uint8_t> sixty_four = mbar_bytes(std::vector<int16_t>(64, 7));
    std::vector<uint8_t> sixty_five = mbar_bytes(std::vector<int16_t>(65, 7));
    const MbarCase cases[] = {
        {"count 2, 6 bytes", {0, 2, 0, 128, 0xFF, 0xFF}, 0, 2},
        {"count 2 with trailing bytes", {0, 2, 0, 128, 0, 129, 0, 0}, 1, 0},
        {"count 2, one ID short", {0, 2, 0, 128}, 1, 0},
        {"count 0", {0, 0}, 0, 0},
        {"one byte", {0}, 1, 0},
        {"count 64", sixty_four, 0, 64},
        {"count 65", sixty_five, 1, 0},
    };
    for (const MbarCase& c : cases) {
        // count starts at 99, so a success that never wrote count would still fail the comparison
        // for every case except the 64 and 0 counts.
        uint32_t count = 99;
        int16_t ids[64] = {};
        EXPECT_EQ(classic_mbar_parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &count, ids),
                  c.status)
            << c.name;
        // count is compared only on success, because these cases do not pin down what a refused
        // parse leaves in it.
        if (c.status == 0) {
            EXPECT_EQ(count, c.count) << c.name;
        }
    }
    // IDs are signed: the bytes 0xFF 0xFF come back as -1 in ids[1].
    const std::vector<uint8_t> bytes = {0, 2, 0, 128, 0xFF, 0xFF};
    uint32_t count = 0;
    int16_t ids[64] = {};
    ASSERT_EQ(classic_mbar_parse(bytes.data(), 6, &count, ids), 0);
    EXPECT_EQ(ids[0], 128);
    EXPECT_EQ(ids[1], -1);
}

// One MENU input, with the status expected from classic_menu_parse and, on status 0, the expected
// itemCount.
struct MenuCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
    uint32_t items;
};

// Takes the vector by value and appends to that copy, so a shared base such as empty or two is
// never changed between cases.
std::vector<uint8_t> with(std::vector<uint8_t> bytes, std::initializer_list<uint8_t> extra) {
    bytes.insert(bytes.end(), extra);
    return bytes;
}

// Drops the last n bytes of a copy; every caller passes an n smaller than the size.
std::vector<uint8_t> without_last(std::vector<uint8_t> bytes, size_t n = 1) {
    bytes.resize(bytes.size() - n);
    return bytes;
}

// Each case shows that the parser needs the resource to end exactly at the terminator that follows
// the last item. A 16-byte empty menu loses one byte and is refused, and gains one byte and is
// refused too.
TEST(MenuParse, Menus) {
    const std::vector<uint8_t> empty = menu_bytes(5, 0xFFFFFFFF, "", {});
    const std::vector<uint8_t> two =
        menu_bytes(6, 0x7, "File", {{"Open", 0, 'O', 0, 0}, {"Quit", 1, 'Q', 0x12, 2}});
    std::vector<MenuItemFields> many(64, MenuItemFields{"x"});
    std::vector<MenuItemFields> too_many(65, MenuItemFields{"x"});
    // Offset 14 holds the title's length byte in the 16-byte empty menu.
    std::vector<uint8_t> title_too_long = empty;
    title_too_long[14] = 2;  // a 2-byte title in a resource with 1 byte after the length
    const MenuCase cases[] = {
        {"16 bytes, empty title, no items", empty, 0, 0},
        {"an extra byte after the terminator", with(empty, {0}), 1, 0},
        {"15 bytes", without_last(empty), 1, 0},
        {"two items", two, 0, 2},
        {"no terminator after the last item", without_last(two), 1, 0},
        {"item attributes cut short", without_last(two, 2), 1, 0},
        {"item text running past the end", with(without_last(two), {200, 'a'}), 1, 0},
        {"title longer than the resource", title_too_long, 1, 0},
        {"64 items", menu_bytes(7, 0, "T", many), 0, 64},
        {"65 items", menu_bytes(7, 0, "T", too_many), 1, 0},
    };
    // One model is reused for every case, so each successful parse must overwrite itemCount rather
    // than add to it.
    auto model = std::make_unique<MenuModel>();
    for (const MenuCase& c : cases) {
        EXPECT_EQ(classic_menu_parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), model.get()),
                  c.status)
            << c.name;
        if (c.status == 0) {
            EXPECT_EQ(model->itemCount, c.items) << c.name;
        }
    }
    // two is parsed again because the loop's last success left the 64-item menu in the model.
    ASSERT_EQ(classic_menu_parse(two.data(), static_cast<uint32_t>(two.size()), model.get()), 0);
    EXPECT_EQ(model->menuID, 6);
    EXPECT_EQ(model->enableFlags, 0x7u);
    // Titles and item texts are stored as length-prefixed strings: byte 0 is the length and the
    // text follows it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(model->title + 1), model->title[0]), "File");
    // The item fields {"Quit", 1, 'Q', 0x12, 2} given to menu_bytes come back as text, icon,
    // keyEquivalent, mark and style, in that order.
    const MenuItem& quit = model->items[1];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(quit.text + 1), quit.text[0]), "Quit");
    EXPECT_EQ(quit.icon, 1);
    EXPECT_EQ(quit.keyEquivalent, 'Q');
    EXPECT_EQ(quit.mark, 0x12);
    EXPECT_EQ(quit.style, 2);
}

// Bar 1 needs menus 10 and 11, and both are present. Bar 2 needs menu 12, whose stored ID 99
// differs from its resource ID. Bar 3 needs menu 13, which does not exist. Only bar 1 builds.
TEST(MenuParse, BarModelsNeedEveryMenuWithItsOwnId) {
    const uint32_t mbar = fork_type("MBAR");
    const uint32_t menu = fork_type("MENU");
    const ResourceFork fork = ResourceForkBuilder()
                                  .add(mbar, 1, mbar_bytes({10, 11}))
                                  .add(mbar, 2, mbar_bytes({10, 12}))
                                  .add(mbar, 3, mbar_bytes({10, 13}))
                                  .add(menu, 10, menu_bytes(10, 1, "A", {{"a"}}))
                                  .add(menu, 11, menu_bytes(11, 1, "B", {}))
                                  .add(menu, 12, menu_bytes(99, 1, "C", {}))  // stored ID differs
                                  .build();
    auto resources = std::make_unique<ClassicResources>();
    ASSERT_EQ(classic_res_open(resources.get(), fork.data(), fork.size(), 1), 0);
    // Zero-initialised, because classic_menu_model_build refuses a destination that already holds
    // menus.
    MenuBarModel bar{};
    ASSERT_EQ(classic_menu_model_build(resources.get(), 1, &bar), 0);
    EXPECT_EQ(bar.menuCount, 2u);
    // Models sit in the order the MBAR lists them, so index 1 is menu 11.
    ASSERT_NE(bar.menuModels[1], nullptr);
    EXPECT_EQ(bar.menuModels[1]->menuID, 11);
    EXPECT_EQ(classic_menu_model_build(resources.get(), 1, &bar), 1);  // the destination must be empty
    classic_menu_model_free(&bar);
    // Freeing sets menuCount to 0 and clears the pointers, which makes the same bar usable as a
    // destination again.
    EXPECT_EQ(bar.menuCount, 0u);
    EXPECT_EQ(bar.menuModels[0], nullptr);
    EXPECT_EQ(classic_menu_model_build(resources.get(), 2, &bar), 1);
    EXPECT_EQ(classic_menu_model_build(resources.get(), 3, &bar), 1);  // menu 13 missing
    EXPECT_EQ(classic_menu_model_build(resources.get(), 4, &bar), 1);  // no such MBAR
    // The failed builds leave no model behind in the destination.
    EXPECT_EQ(bar.menuModels[0], nullptr);
}

}  // namespace
