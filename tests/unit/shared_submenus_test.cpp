/*
 * Drives the menu plugin's commands through the make and ask helpers of MenuTrayPlugins to check
 * two limits. A shown menu may expand to at most 1000 entries, counting each submenu's entries
 * however often that submenu is shared. Submenus nest at most 16 deep and may not hold themselves.
 * Replies are compared as text: "null" for a plain success, a JSON object for a returned value, or
 * a quoted error.
 */
#include "support/menu_tray_plugins.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using nlohmann::json;

class SharedSubmenus : public ::testing::Test, protected MenuTrayPlugins {
protected:
    // A submenu holding `copies` times the same node.
    std::uint32_t wrap(std::uint32_t inner, std::size_t copies) {
        // The same resource id is repeated copies times, so one node appears several times inside
        // the new submenu.
        return make(menu, "new",
                    {{"kind", "Submenu"},
                     {"options", {{"items", std::vector<std::uint32_t>(copies, inner)}}}});
    }

    std::string append(std::uint32_t into, std::vector<std::uint32_t> const& items) {
        return ask(menu, "append", {{"rid", into}, {"items", items}});
    }

    std::size_t item_count(std::uint32_t container) {
        // Counts only direct children, as the top-level element count of the parsed reply.
        return json::parse(ask(menu, "items", {{"rid", container}})).size();
    }
};

std::string const TOO_MANY = "a menu shows at most 1000 entries, its submenus' entries included";

TEST_F(SharedSubmenus, AMenuShowsBoundedlyManyEntriesHoweverItsSubmenusAreShared) {
    auto const item = make(menu, "new", {{"kind", "MenuItem"}});
    // Ten items, then ten of those, then ten of those: 11, 111 and 1111 entries with themselves.
    auto const tens = wrap(item, 10);
    auto const hundreds = wrap(tens, 10);
    auto const thousands = wrap(hundreds, 10);

    // thousands brings 1111 entries, over the bound, so the menu is never created.
    EXPECT_EQ(ask(menu, "new", {{"kind", "Menu"}, {"options", {{"items", {thousands}}}}}),
              "error: \"invalid args `options` for command `new`: " + TOO_MANY + "\"");
    auto const shown = make(menu, "new", {{"kind", "Menu"}, {"options", {{"items", {hundreds}}}}});
    // One hundreds (111 entries) plus eight more makes 999, and the single item brings it to
    // exactly 1000; the platform menu then holds 10 top-level entries.
    EXPECT_EQ(append(shown, std::vector<std::uint32_t>(8, hundreds)), "null");
    EXPECT_EQ(append(shown, {item}), "null");
    ASSERT_EQ(context.fakes.menus.back()->entries.size(), 10u);

    // Now at 1000 entries, any growth is refused, also through a submenu shown 90 times.
    EXPECT_EQ(append(shown, {item}),
              "error: \"invalid args `items` for command `append`: " + TOO_MANY + "\"");
    EXPECT_EQ(ask(menu, "insert", {{"rid", shown}, {"items", {item}}, {"position", 0}}),
              "error: \"invalid args `items` for command `insert`: " + TOO_MANY + "\"");
    // tens is reached 90 times from shown (nine hundreds times ten each), so one item prepended to
    // it would add 90 entries.
    EXPECT_EQ(ask(menu, "prepend", {{"rid", tens}, {"items", {item}}}),
              "error: \"invalid args `items` for command `prepend`: " + TOO_MANY + "\"");
    // Refused commands leave every container's items unchanged.
    EXPECT_EQ(item_count(shown), 10u);
    EXPECT_EQ(item_count(tens), 10u);
    EXPECT_EQ(context.fakes.menus.back()->entries.size(), 10u);

    // A submenu that no menu shows may reach further; it stays bounded when shown.
    EXPECT_NE(wrap(thousands, 10), 0u);
    // Removing the trailing item brings shown to 999; tens would add 11 entries and reach 1010, so
    // it is still refused.
    EXPECT_EQ(ask(menu, "remove_at", {{"rid", shown}, {"position", 9}}).substr(0, 1), "{");
    EXPECT_EQ(append(shown, {tens}),
              "error: \"invalid args `items` for command `append`: " + TOO_MANY + "\"");
}

// Sixteen levels, each holding the one below twice: as deep as allowed, 2^17 - 1 entries.
TEST_F(SharedSubmenus, ADeepSharedChainIsCheckedAlongEveryPathAndRefusedWhereShown) {
    // chain[0] holds the item twice and each later level holds the one before twice, so chain[k]
    // counts 2^(k+2) - 1 entries.
    auto const item = make(menu, "new", {{"kind", "MenuItem"}});
    std::vector<std::uint32_t> chain{wrap(item, 2)};
    while (chain.size() < 16) {
        chain.push_back(wrap(chain.back(), 2));
    }
    auto const outer = make(menu, "new", {{"kind", "Submenu"}});
    // outer holding the full chain is accepted, but placing outer inside one more submenu goes
    // past the nesting limit.
    EXPECT_EQ(append(outer, {item, chain.back()}), "null");
    auto const top = make(menu, "new", {{"kind", "Submenu"}});
    EXPECT_EQ(append(top, {outer}), "error: \"submenus nest at most 16 deep\"");
    // chain.back() already contains chain.front(), so appending it there would make a cycle.
    EXPECT_EQ(append(chain.front(), {chain.back()}), "error: \"a submenu cannot hold itself\"");
    // chain[7] contains chain[3], so the append is refused even when an ordinary item precedes the
    // offending one in the same list.
    EXPECT_EQ(append(chain[3], {item, chain[7]}), "error: \"a submenu cannot hold itself\"");
    EXPECT_EQ(ask(menu, "new", {{"kind", "Menu"}, {"options", {{"items", {chain.back()}}}}}),
              "error: \"invalid args `options` for command `new`: " + TOO_MANY + "\"");
    // chain[7] has 2^9 - 1 = 511 entries, within the bound, so the menu is created and the reply
    // is an object.
    EXPECT_EQ(
        ask(menu, "new", {{"kind", "Menu"}, {"options", {{"items", {chain[7]}}}}}).substr(0, 1),
        "{");
}

} // namespace
} // namespace velmora::testing
