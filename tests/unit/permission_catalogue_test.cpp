/*
 * Checks the permission catalogue that build_permission_catalogue returns: a sorted map from
 * manifest key to PermissionManifest, each holding its permission records, an optional default
 * set, named sets and an optional scope schema. The fixture builds one catalogue per test and
 * reads it only through lookups and in-order walks, so the tests pin the map's byte order as well
 * as its contents. Separate tests check the SortedMap ordering and insert_or_replace on their own,
 * then on a full catalogue.
 */
#include "config/permission/permission_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class PermissionCatalogueTest : public ::testing::Test {
protected:
    PermissionCatalogue const m_catalogue = build_permission_catalogue();

    PermissionManifest const& manifest(std::string_view key) const {
        // Only keys the catalogue holds may be passed, because the found entry is used without
        // checking it against end.
        return m_catalogue.find(key)->second;
    }

    std::vector<std::string> identifiers(std::string_view key) const {
        std::vector<std::string> keys;
        // Identifiers come out in map order, which the ordering tests below read as byte order.
        for (auto const& [identifier, record] : manifest(key).permissions) {
            keys.push_back(identifier);
        }
        return keys;
    }
};

struct ManifestCount {
    std::string_view key;
    std::size_t permissions;
    std::size_t default_members;
};

// Keys are listed in byte order, so "core" precedes "core:app" as a prefix does; "core" has no
// records of its own, and its 9 default members name other manifests' default sets. The counts sum
// to 6+0+32+8+10+44+16+2+24+36+158+34 = 370.
TEST_F(PermissionCatalogueTest, HoldsTwelveManifestsInByteOrderWithTheirCounts) {
    ManifestCount const expected[] = {
        {"autostart", 6, 3},     {"core", 0, 9},           {"core:app", 32, 8},
        {"core:event", 8, 4},    {"core:image", 10, 5},    {"core:menu", 44, 22},
        {"core:path", 16, 8},    {"core:resources", 2, 1}, {"core:tray", 24, 12},
        {"core:webview", 36, 4}, {"core:window", 158, 28}, {"notification", 34, 17},
    };
    ASSERT_EQ(m_catalogue.size(), std::size(expected));
    std::size_t total = 0;
    auto entry = m_catalogue.begin();
    for (auto const& count : expected) {
        EXPECT_EQ(entry->first, count.key);
        EXPECT_EQ(entry->second.permissions.size(), count.permissions) << count.key;
        // Asserted rather than expected, so the next line never dereferences an empty optional.
        ASSERT_TRUE(entry->second.default_set.has_value()) << count.key;
        EXPECT_EQ(entry->second.default_set->members.size(), count.default_members) << count.key;
        total += entry->second.permissions.size();
        ++entry;
    }
    EXPECT_EQ(total, 370U);
}

TEST_F(PermissionCatalogueTest, EveryManifestHasOnlyAnEmptyDescribedDefaultSet) {
    for (auto const& [key, manifest] : m_catalogue) {
        EXPECT_EQ(manifest.default_set->identifier, "default") << key;
        EXPECT_EQ(manifest.default_set->description, "") << key;
        EXPECT_THAT(manifest.named_sets, IsEmpty()) << key;
        EXPECT_FALSE(manifest.scope_schema.has_value()) << key;
    }
}

// Maps a command name to its identifier form, e.g. "toolkit_version" becomes "toolkit-version".
std::string hyphenated(std::string text) {
    std::ranges::replace(text, '_', '-');
    return text;
}

TEST_F(PermissionCatalogueTest, EveryRecordAllowsOrDeniesOneCommandByTheNamingRule) {
    for (auto const& [key, manifest] : m_catalogue) {
        std::vector<std::string> allowed;
        std::vector<std::string> denied;
        for (auto const& [identifier, record] : manifest.permissions) {
            EXPECT_EQ(identifier, record.identifier);
            EXPECT_FALSE(record.description.has_value()) << identifier;
            EXPECT_FALSE(record.scope_allowed.has_value()) << identifier;
            EXPECT_FALSE(record.scope_denied.has_value()) << identifier;
            EXPECT_FALSE(record.platforms.has_value()) << identifier;
            EXPECT_EQ(record.version, 0U) << identifier;
            // Each record names exactly one command, on either the allow side or the deny side,
            // never both.
            ASSERT_EQ(record.commands_allowed.size() + record.commands_denied.size(), 1U)
                << key << " " << identifier;
            if (record.commands_allowed.size() == 1) {
                EXPECT_EQ(identifier, "allow-" + hyphenated(record.commands_allowed[0]));
                allowed.push_back(record.commands_allowed[0]);
            } else {
                EXPECT_EQ(identifier, "deny-" + hyphenated(record.commands_denied[0]));
                denied.push_back(record.commands_denied[0]);
            }
        }
        // Every command has both an allow and a deny record; since each list is filled in map
        // order, equal lists mean the pairs match one for one, e.g. 32 records in core:app make 16
        // pairs.
        EXPECT_EQ(allowed, denied) << key;
        EXPECT_TRUE(std::ranges::is_sorted(allowed)) << key;
    }
}

TEST_F(PermissionCatalogueTest, NamingRuleReplacesEveryUnderscore) {
    auto const& app = manifest("core:app").permissions;
    EXPECT_THAT(app.find("allow-fetch-data-store-identifiers")->second.commands_allowed,
                ElementsAre("fetch_data_store_identifiers"));
    EXPECT_THAT(app.find("allow-toolkit-version")->second.commands_allowed,
                ElementsAre("toolkit_version"));
    auto const& notification = manifest("notification").permissions;
    EXPECT_THAT(notification.find("deny-register-action-types")->second.commands_denied,
                ElementsAre("register_action_types"));
    EXPECT_THAT(notification.find("deny-register-action-types")->second.commands_allowed,
                IsEmpty());
    auto const& window = manifest("core:window").permissions;
    EXPECT_THAT(window.find("allow-set-visible-on-all-workspaces")->second.commands_allowed,
                ElementsAre("set_visible_on_all_workspaces"));
}

TEST_F(PermissionCatalogueTest, LookupsFindOnlyExactIdentifiers) {
    struct Miss {
        std::string_view key;
        std::string_view identifier;
    };
    // Each miss is near a real identifier: an underscore kept, the allow prefix missing, a bare
    // command, or a command from another manifest.
    Miss const misses[] = {
        {"core:app", "app-hide"}, {"core:app", "allow-app_hide"}, {"autostart", "is_enabled"},
        {"core:window", "show"},  {"core", "allow-version"},      {"core:webview", "allow-webview"},
    };
    for (auto const& miss : misses) {
        EXPECT_FALSE(manifest(miss.key).permissions.contains(miss.identifier))
            << miss.key << " " << miss.identifier;
    }
    // Manifest keys keep their "core:" prefix, so the bare name finds nothing.
    EXPECT_FALSE(m_catalogue.contains("window"));
    // The default set lives only in default_set and is never also stored among the named sets.
    EXPECT_FALSE(manifest("core:window").named_sets.contains("default"));
}

TEST_F(PermissionCatalogueTest, DefaultSetsKeepTheirOwnOrder) {
    EXPECT_THAT(manifest("core").default_set->members,
                ElementsAre("core:path:default", "core:event:default", "core:window:default",
                            "core:webview:default", "core:app:default", "core:image:default",
                            "core:resources:default", "core:menu:default", "core:tray:default"));
    EXPECT_THAT(manifest("autostart").default_set->members,
                ElementsAre("allow-enable", "allow-disable", "allow-is-enabled"));
    EXPECT_THAT(manifest("core:app").default_set->members,
                ElementsAre("allow-version", "allow-name", "allow-toolkit-version",
                            "allow-identifier", "allow-bundle-type", "allow-register-listener",
                            "allow-remove-listener", "allow-supports-multiple-windows"));
    auto const& notification = manifest("notification").default_set->members;
    EXPECT_EQ(notification.front(), "allow-is-permission-granted");
    EXPECT_EQ(notification.back(), "allow-permission-state");
    // The default list starts with "allow-is-permission-granted" while the sorted records start
    // with "allow-batch", which shows default members are not re-sorted.
    EXPECT_EQ(manifest("notification").permissions.begin()->first, "allow-batch");
}

TEST_F(PermissionCatalogueTest, PermissionsSortByBytes) {
    auto const before = [](std::vector<std::string> const& keys, std::string_view first,
                           std::string_view second) {
        auto const one = std::ranges::find(keys, first);
        auto const two = std::ranges::find(keys, second);
        // Both identifiers must be present, and the first must come earlier; a missing one makes
        // the check fail rather than pass.
        return one != keys.end() && two != keys.end() && one < two;
    };
    auto const menu = identifiers("core:menu");
    // A key that is a prefix of another sorts before it.
    EXPECT_TRUE(before(menu, "allow-remove", "allow-remove-at"));
    EXPECT_TRUE(before(menu, "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"));
    auto const tray = identifiers("core:tray");
    EXPECT_TRUE(before(tray, "allow-set-icon", "allow-set-icon-as-template"));
    EXPECT_TRUE(before(tray, "allow-set-icon-as-template", "allow-set-icon-with-as-template"));
    EXPECT_TRUE(before(tray, "allow-set-icon-with-as-template", "allow-set-menu"));
    auto const window = identifiers("core:window");
    // At the first difference '-' (0x2D) meets 'i' (0x69), so "max-size" precedes "maximizable" by
    // bytes, even though a word-by-word order could say otherwise.
    EXPECT_TRUE(before(window, "allow-set-max-size", "allow-set-maximizable"));
    EXPECT_TRUE(before(window, "allow-set-size", "allow-set-size-constraints"));
    for (auto const& [key, manifest] : m_catalogue) {
        auto const keys = identifiers(key);
        auto const first_deny = std::ranges::find_if(
            keys, [](std::string const& identifier) { return identifier.starts_with("deny-"); });
        // All allow records must precede the first deny record, and the two runs must be equally
        // long, so every manifest splits into an allow half and a deny half.
        EXPECT_TRUE(std::all_of(keys.begin(), first_deny, [](std::string const& identifier) {
            return identifier.starts_with("allow-");
        })) << key;
        EXPECT_EQ(std::distance(keys.begin(), first_deny), std::distance(first_deny, keys.end()))
            << key;
    }
}

TEST(SortedMap, OrdersByUnsignedBytesAndPrefixFirst) {
    SortedMap<int> map;
    // Byte order puts "A" (0x41) before every lowercase key, and the key made of two bytes above
    // 0x7F after "z", which holds only when bytes compare as unsigned.
    for (auto const* key :
         {"\xC3\xA9", "z", "core:app", "core", "allow-remove-at", "allow-remove", "deny-x", "A"}) {
        map.emplace(key, 0);
    }
    std::vector<std::string> keys;
    for (auto const& [key, value] : map) {
        keys.push_back(key);
    }
    EXPECT_THAT(keys, ElementsAreArray({"A", "allow-remove", "allow-remove-at", "core", "core:app",
                                        "deny-x", "z", "\xC3\xA9"}));
}

TEST(SortedMap, InsertingAPresentKeyReplacesTheValueAndHandsTheOldOneBack) {
    SortedMap<std::string> map;
    // A new key gives back nullopt; a present key gives back the value it replaced while the size
    // stays at one.
    EXPECT_EQ(insert_or_replace(map, std::string("key"), std::string("first")), std::nullopt);
    EXPECT_EQ(insert_or_replace(map, std::string("key"), std::string("second")), "first");
    EXPECT_EQ(map.size(), 1U);
    EXPECT_EQ(map.at("key"), "second");
}

TEST_F(PermissionCatalogueTest, InsertingAPresentManifestHandsTheEarlierOneBack) {
    // A fresh catalogue is built because the fixture's copy is const.
    auto catalogue = build_permission_catalogue();
    // Replacing "core:window" with an empty manifest hands back the built one with its 158 records
    // and leaves the manifest count at 12.
    auto previous = insert_or_replace(catalogue, std::string("core:window"), PermissionManifest{});
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(previous->permissions.size(), 158U);
    EXPECT_EQ(catalogue.size(), 12U);
    EXPECT_THAT(catalogue.at("core:window").permissions, IsEmpty());
}

} // namespace
} // namespace velmora::config
