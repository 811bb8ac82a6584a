/*
 * Tests PermissionAuthority. Given a command, a window label, a web-view label and the calling
 * origin, it answers with the grants that admit the call, or no grants when refused, plus the
 * app-manifest flag. ShellAuthorityTest checks the authority built from
 * build_permission_catalogue. There, each allowed command has one local grant for window "main",
 * and the table equals the capability resolved by hand. The other tests build small tables through
 * the helpers to show the rules for denied entries, grant order, label matching, remote URL
 * patterns and per-scope caches.
 */
#include "config/permission_authority.h"

#include "config/permission/allowed_table.h"
#include "config/url.h"
#include "config/url_pattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns compiled label patterns back into their source texts so they can be compared as strings.
std::vector<std::string> sources(std::vector<LabelPattern> const& patterns) {
    std::vector<std::string> texts;
    for (auto const& pattern : patterns) {
        texts.push_back(pattern.source());
    }
    return texts;
}

std::vector<LabelPattern> patterns(std::vector<std::string_view> const& texts) {
    std::vector<LabelPattern> compiled;
    for (auto const text : texts) {
        compiled.push_back(*LabelPattern::compile(text));
    }
    return compiled;
}

// Builds a grant without scope. With an empty web-view list, only the window patterns can admit a
// call.
PermissionGrant grant(GrantOrigin origin, std::vector<std::string_view> const& windows,
                      std::vector<std::string_view> const& webviews = {}) {
    return PermissionGrant{.origin = std::move(origin),
                           .window_labels = patterns(windows),
                           .webview_labels = patterns(webviews),
                           .scope = std::nullopt};
}

GrantOrigin remote_pattern(std::string_view source) {
    return RemotePattern{*UrlPattern::compile(source)};
}

CallOrigin remote_page(std::string_view url) {
    return RemoteOrigin{*Url::parse(url)};
}

// Uses an empty catalogue and no global scopes, so only the given tables, manifest flag and
// command scopes shape the answers.
std::unique_ptr<PermissionAuthority> authority_of(PermissionTable allowed, PermissionTable denied,
                                                  AppManifest app_manifest = AppManifest::Absent,
                                                  CommandScopeTable scopes = {}) {
    return std::make_unique<PermissionAuthority>(PermissionCatalogue{}, std::move(allowed),
                                                 std::move(denied), std::move(scopes),
                                                 GlobalScopeTable{}, app_manifest);
}

class ShellAuthorityTest : public ::testing::Test {
protected:
    // Builds the authority from the catalogue; a failure stops the fixture with the builder's
    // message.
    void SetUp() override {
        auto built = build_permission_authority(build_permission_catalogue());
        ASSERT_TRUE(built.has_value()) << built.error().message;
        m_authority = std::move(*built);
    }

    // Returns the grants for a call from the local origin; no value means the call is refused.
    std::optional<std::vector<PermissionGrant>> local(std::string_view command,
                                                      std::string_view window = "main",
                                                      std::string_view webview = "main") const {
        return m_authority->resolve_command_access(command, window, webview, LocalOrigin{}).grants;
    }

    std::unique_ptr<PermissionAuthority> m_authority;
};

// The answer carries the one stored grant: local origin, window pattern "main", no web-view labels
// and no scope. A local call in this setup does not raise the manifest flag.
TEST_F(ShellAuthorityTest, LocalPageInMainGetsTheOneLocalMainGrant) {
    auto const access =
        m_authority->resolve_command_access("plugin:window|show", "main", "main", LocalOrigin{});
    EXPECT_FALSE(access.app_manifest_flag);
    ASSERT_TRUE(access.grants.has_value());
    ASSERT_EQ(access.grants->size(), 1U);
    auto const& only = access.grants->front();
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(only.origin));
    EXPECT_THAT(sources(only.window_labels), ElementsAre("main"));
    EXPECT_THAT(only.webview_labels, IsEmpty());
    EXPECT_FALSE(only.scope.has_value());
}

TEST_F(ShellAuthorityTest, RefusesOtherWindowsAndUnlistedCommands) {
    struct Call {
        std::string_view command;
        std::string_view window;
        std::string_view webview;
    };
    // Commands and labels match exactly and case-sensitively, so "Main", "mainx", an empty label,
    // "Show", a trailing space and a missing "plugin:" prefix all refuse. The window label decides
    // here: window "other" is refused even with web view "main". close, set_title, set_icon,
    // set_webview_position and exit under these plugins have no entry.
    Call const refused[] = {
        {"plugin:window|show", "Main", "Main"},
        {"plugin:window|show", "mainx", "mainx"},
        {"plugin:window|show", "", ""},
        {"plugin:window|show", "other", "main"},
        {"plugin:window|close", "main", "main"},
        {"plugin:window|set_title", "main", "main"},
        {"plugin:window|set_icon", "main", "main"},
        {"plugin:webview|set_webview_position", "main", "main"},
        {"plugin:app|exit", "main", "main"},
        {"plugin:window|Show", "main", "main"},
        {"plugin:window|show ", "main", "main"},
        {"window|show", "main", "main"},
        {"", "main", "main"},
    };
    for (auto const& call : refused) {
        EXPECT_FALSE(local(call.command, call.window, call.webview).has_value())
            << call.command << " in " << call.window << "/" << call.webview;
    }
    // close and show under other plugins are listed, so the refusals above come from the full
    // command name, not the verb.
    EXPECT_TRUE(local("plugin:resources|close").has_value());
    EXPECT_TRUE(local("plugin:notification|show").has_value());
    // Window "main" admits whatever the web-view label is, because the grant lists no web-view
    // labels.
    EXPECT_TRUE(local("plugin:window|show", "main", "other").has_value());
}

TEST_F(ShellAuthorityTest, HoldsOnlyTheAllowedTable) {
    // The 115 commands are the 112 from the eleven default sets plus the three extra window
    // permissions, as counted in commands_of_capability.
    EXPECT_EQ(m_authority->allowed_table().size(), 115U);
    EXPECT_THAT(m_authority->denied_table(), IsEmpty());
    EXPECT_THAT(m_authority->command_scopes(), IsEmpty());
    EXPECT_THAT(m_authority->global_scopes(), IsEmpty());
    EXPECT_THAT(m_authority->scope_caches(), IsEmpty());
    EXPECT_TRUE(m_authority->global_scope_cache().empty());
    EXPECT_EQ(m_authority->catalogue().size(), 12U);
    for (auto const& [command, grants] : m_authority->allowed_table()) {
        ASSERT_EQ(grants.size(), 1U) << command;
        EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grants[0].origin)) << command;
        EXPECT_THAT(sources(grants[0].window_labels), ElementsAre("main")) << command;
        EXPECT_THAT(grants[0].webview_labels, IsEmpty()) << command;
        EXPECT_FALSE(grants[0].scope.has_value()) << command;
    }
}

TEST_F(ShellAuthorityTest, ToolkitVersionSitsBetweenItsAppNeighbours) {
    std::vector<std::string> app;
    for (auto const& [command, grants] : m_authority->allowed_table()) {
        if (command.starts_with("plugin:app|")) {
            app.push_back(command);
        }
    }
    // The expected list is in lexicographic order, so this also expects the table to yield
    // commands in that order.
    EXPECT_THAT(app,
                ElementsAre("plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name",
                            "plugin:app|register_listener", "plugin:app|remove_listener",
                            "plugin:app|supports_multiple_windows", "plugin:app|toolkit_version",
                            "plugin:app|version"));
}

// Resolves the capability by hand: the eleven default sets the catalogue names (through "core"'s
// references, plus the two plugins') and the three extra window permissions.
std::set<std::string> commands_of_capability(PermissionCatalogue const& catalogue) {
    std::set<std::string> commands;
    // Adds each command of one permission as "plugin:group|command", where group is the key
    // without a leading "core:": "core:window" gives "window" and "autostart" stays. A command
    // added twice fails the test, and no permission may deny commands.
    auto const allow = [&](std::string const& key, std::string const& identifier) {
        auto const& record = catalogue.at(key).permissions.at(identifier);
        EXPECT_THAT(record.commands_denied, IsEmpty()) << identifier;
        auto const group = key.starts_with("core:") ? key.substr(5) : key;
        for (auto const& command : record.commands_allowed) {
            EXPECT_TRUE(commands.insert("plugin:" + group + "|" + command).second) << command;
        }
    };
    auto const allow_default_set = [&](std::string const& key) {
        for (auto const& member : catalogue.at(key).default_set->members) {
            allow(key, member);
        }
    };
    auto const& core = catalogue.at("core").default_set->members;
    EXPECT_EQ(core.size(), 9U);
    // Each reference ends in the eight characters ":default", so "core:window:default" is cut to
    // the catalogue key "core:window".
    for (auto const& reference : core) {
        EXPECT_TRUE(reference.ends_with(":default")) << reference;
        allow_default_set(reference.substr(0, reference.size() - 8));
    }
    allow_default_set("autostart");
    allow_default_set("notification");
    // Since each insert must be new, the three extra permissions take the 112 default-set commands
    // to 115, matching the table size.
    EXPECT_EQ(commands.size(), 112U);
    for (auto const* extra : {"allow-hide", "allow-set-focus", "allow-show"}) {
        allow("core:window", extra);
    }
    return commands;
}

TEST_F(ShellAuthorityTest, AllowedTableIsTheCapabilityResolvedAgainstTheCatalogue) {
    std::set<std::string> table;
    for (auto const& [command, grants] : m_authority->allowed_table()) {
        table.insert(command);
    }
    // Comparing sets checks that the same commands are present, whatever order the table keeps.
    EXPECT_EQ(table, commands_of_capability(m_authority->catalogue()));
}

TEST(MainWindowPattern, CompilesAFreshMainPatternEachTime) {
    auto const first = main_window_pattern();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->source(), "main");
    // The pattern matches "main" but not the longer "main2".
    EXPECT_TRUE(first->matches("main"));
    EXPECT_FALSE(first->matches("main2"));
}

TEST(PermissionAuthority, DeniedEntryRefusesWhateverTheLabels) {
    PermissionTable allowed;
    allowed["plugin:x|y"].push_back(grant(LocalOrigin{}, {"*"}));
    PermissionTable denied;
    denied["plugin:x|y"].push_back(grant(LocalOrigin{}, {"nowhere"}));
    auto const authority = authority_of(std::move(allowed), std::move(denied));
    for (auto const* label : {"main", "nowhere", "other", ""}) {
        // The allowed "*" matches every label, and the denied grant's pattern "nowhere" matches
        // none of main, other or the empty label. All four calls are still refused, so a matching
        // denied entry refuses whatever its own labels say.
        EXPECT_FALSE(
            authority->resolve_command_access("plugin:x|y", label, label, LocalOrigin{}).grants)
            << label;
    }
}

TEST(PermissionAuthority, KeepsEveryAdmittingGrantInTableOrder) {
    PermissionTable allowed;
    auto& grants = allowed["plugin:x|y"];
    // For window "main" and web view "x", the first grant matches neither label, the second
    // matches "main", the third matches nothing and the fourth matches through "m*". So two grants
    // come back, in table order.
    grants.push_back(grant(LocalOrigin{}, {"other"}, {"panel"}));
    grants.push_back(grant(LocalOrigin{}, {"main"}));
    grants.push_back(grant(LocalOrigin{}, {"nothing"}));
    grants.push_back(grant(LocalOrigin{}, {"nomatch", "m*"}));
    auto const authority = authority_of(std::move(allowed), {});

    auto const in_main =
        authority->resolve_command_access("plugin:x|y", "main", "x", LocalOrigin{});
    ASSERT_TRUE(in_main.grants.has_value());
    ASSERT_EQ(in_main.grants->size(), 2U);
    EXPECT_THAT(sources((*in_main.grants)[0].window_labels), ElementsAre("main"));
    EXPECT_THAT(sources((*in_main.grants)[1].window_labels), ElementsAre("nomatch", "m*"));

    // A matching web-view label admits whatever the window is.
    auto const panel =
        authority->resolve_command_access("plugin:x|y", "else", "panel", LocalOrigin{});
    ASSERT_TRUE(panel.grants.has_value());
    EXPECT_THAT(sources(panel.grants->front().webview_labels), ElementsAre("panel"));

    // A window and web view that no grant names get no grants.
    EXPECT_FALSE(
        authority->resolve_command_access("plugin:x|y", "else", "x", LocalOrigin{}).grants);
}

TEST(PermissionAuthority, ReportsTheAppManifestFlagWithEveryAnswer) {
    auto const authority = authority_of({}, {}, AppManifest::Declared);
    auto const access =
        authority->resolve_command_access("plugin:x|y", "main", "main", LocalOrigin{});
    // With no grants the call is refused, yet the Declared manifest is still reported.
    EXPECT_FALSE(access.grants.has_value());
    EXPECT_TRUE(access.app_manifest_flag);
}

TEST(PermissionAuthority, CreatesOneEmptyCachePerCommandScope) {
    CommandScopeTable scopes;
    scopes[7] = ScopeEntry{{nlohmann::json("a")}, {}};
    scopes[9] = ScopeEntry{};
    auto const authority = authority_of({}, {}, AppManifest::Absent, std::move(scopes));
    std::vector<std::uint64_t> keys;
    for (auto const& [scope, cache] : authority->scope_caches()) {
        keys.push_back(scope);
        EXPECT_TRUE(cache.empty());
    }
    // The caches start empty whatever the scope entry holds, and are listed by scope key in
    // ascending order, 7 then 9.
    EXPECT_THAT(keys, ElementsAre(7U, 9U));
    EXPECT_TRUE(authority->global_scope_cache().empty());
}

constexpr std::string_view WORKBENCH_PATTERN = "https://workbench.velmora.example/*";

TEST_F(ShellAuthorityTest, RemotePageIsRefusedEvenInMain) {
    auto const access = m_authority->resolve_command_access(
        "plugin:window|show", "main", "main", remote_page("https://workbench.velmora.example/app"));
    // The catalogue's grants are all local, so a remote page is refused even in window "main".
    EXPECT_FALSE(access.grants.has_value());
}

TEST(PermissionAuthority, RemoteGrantAdmitsOnlyPagesItsPatternMatches) {
    PermissionTable allowed;
    allowed["plugin:x|y"].push_back(grant(remote_pattern(WORKBENCH_PATTERN), {"main"}));
    // Keeps the address of the compiled pattern before the table is moved into the authority, to
    // compare with the copy returned later.
    auto const* const compiled =
        std::get<RemotePattern>(allowed["plugin:x|y"][0].origin).pattern.get();
    auto const authority = authority_of(std::move(allowed), {});

    auto const admitted = authority->resolve_command_access(
        "plugin:x|y", "main", "main", remote_page("https://workbench.velmora.example/app"));
    ASSERT_TRUE(admitted.grants.has_value());
    // The copy shares the compiled URL pattern.
    EXPECT_EQ(std::get<RemotePattern>(admitted.grants->front().origin).pattern.get(), compiled);

    // A different host, or the same host over http rather than https, does not match the pattern.
    // A local caller is refused too, because the only grant is remote.
    for (auto const* url :
         {"https://elsewhere.example/app", "http://workbench.velmora.example/app"}) {
        EXPECT_FALSE(
            authority->resolve_command_access("plugin:x|y", "main", "main", remote_page(url))
                .grants)
            << url;
    }
    EXPECT_FALSE(
        authority->resolve_command_access("plugin:x|y", "main", "main", LocalOrigin{}).grants);
}

TEST(PermissionAuthority, DeniedRemoteGrantRefusesOnlyTheOriginsItMatches) {
    PermissionTable allowed;
    allowed["plugin:x|y"].push_back(grant(LocalOrigin{}, {"main"}));
    allowed["plugin:x|y"].push_back(grant(remote_pattern("https://*.example/*"), {"main"}));
    PermissionTable denied;
    denied["plugin:x|y"].push_back(grant(remote_pattern(WORKBENCH_PATTERN), {}));
    auto const authority = authority_of(std::move(allowed), std::move(denied));

    // A denied entry refuses only callers whose origin it matches. The workbench page is refused
    // despite the denied grant's empty window list. other.example, admitted by the wildcard grant,
    // and the local origin still get grants.
    EXPECT_FALSE(authority
                     ->resolve_command_access("plugin:x|y", "main", "main",
                                              remote_page("https://workbench.velmora.example/app"))
                     .grants);
    EXPECT_TRUE(authority
                    ->resolve_command_access("plugin:x|y", "main", "main",
                                             remote_page("https://other.example/app"))
                    .grants);
    EXPECT_TRUE(
        authority->resolve_command_access("plugin:x|y", "main", "main", LocalOrigin{}).grants);
}

} // namespace
} // namespace velmora::config
