/*
 * Tests the XDG autostart writer against real folders in a temporary tree. The items object gets a
 * callback that hands it fixed system and user autostart folders; each test enables, disables or
 * queries it. The written files are then read back with a small Desktop Entry reader of the tests'
 * own, which unescapes string values and splits the Exec line by its quoting rules, so a wrong
 * escape shows up as a changed word or a field-code failure. One test gives up root in a child
 * process so folder permissions take effect. The last tests read the folder list from environment
 * variables saved and restored around each case.
 */
#include "platform/gtk/xdg_login_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

constexpr char NAME[] = "Velmora坐席工作台";
constexpr char FILE_NAME[] = "Velmora坐席工作台.desktop";

// --- A small reader that follows the Desktop Entry rules, independent of the writer. ---

// Undoes the escapes of a value of type string: \s \n \t \r \\.
std::string unescape_string(std::string_view value) {
    // A backslash at the very end is kept as it is, and a backslash before any other letter keeps
    // both characters: "\q" stays "\q" while "a\sb" becomes "a b".
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            text += '\\', text += value[i];
        }
    }
    return text;
}

// The keys of the "Desktop Entry" group with their values unescaped; blanks around '=' dropped.
std::map<std::string, std::string> read_entry_group(std::string const& file) {
    // Only lines after an exact "[Desktop Entry]" header count, and any later header ends the
    // group. Comment lines, blank lines and lines without '=' are skipped, and a key given twice
    // keeps its last value. Blanks are trimmed only just before and just after '=', so a value's
    // trailing blanks remain.
    std::map<std::string, std::string> keys;
    std::istringstream lines(file);
    std::string line;
    bool in_group = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            in_group = line == "[Desktop Entry]";
            continue;
        }
        auto const equals = line.find('=');
        if (!in_group || equals == std::string::npos) {
            continue;
        }
        auto key = line.substr(0, equals);
        // For a key made only of blanks, find_last_not_of gives npos, and npos + 1 wraps to 0,
        // which empties the key.
        key.erase(key.find_last_not_of(' ') + 1);
        auto value = line.substr(equals + 1);
        value.erase(0, value.find_first_not_of(' '));
        keys[key] = unescape_string(value);
    }
    return keys;
}

// Splits an unescaped Exec value into the program and its arguments: words separated by blanks,
// double quotes around a word with \" \` \$ \\ inside them, and %% for a literal percent sign.
// Any other '%' starts a field code, which the desktop would replace: the test fails on it.
char percent_sign(std::string_view exec, std::size_t& at) {
    // Consumes the second '%' of "%%" by moving at past it; a lone '%' records a test failure but
    // still yields '%', so splitting can go on.
    if (at + 1 < exec.size() && exec[at + 1] == '%') {
        ++at;
    } else {
        ADD_FAILURE() << "a field code in the Exec value at " << at << ": " << exec;
    }
    return '%';
}

// The value has already had its string escapes undone by read_entry_group, so these quoting rules
// are a second layer: "a b" c gives {"a b", "c"}, and a backslash outside quotes is kept
// literally.
std::vector<std::string> split_exec(std::string_view exec) {
    std::vector<std::string> words;
    // An engaged optional marks a word in progress, so a pair of empty quotes yields one empty
    // word while a run of blanks yields none.
    std::optional<std::string> word;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char const c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                *word += exec[++i];
            } else if (c == '%') {
                *word += percent_sign(exec, i);
            } else {
                *word += c;
            }
        } else if (c == ' ') {
            if (word) {
                words.push_back(*std::exchange(word, std::nullopt));
            }
        } else if (c == '"') {
            quoted = true;
            word = word.value_or("");
        } else if (c == '%') {
            word = word.value_or("") + percent_sign(exec, i);
        } else {
            word = word.value_or("") + c;
        }
    }
    // A word still open at the end is kept, including one inside an unclosed quote.
    if (word) {
        words.push_back(*word);
    }
    return words;
}

// --- Fixture ---

std::string read_text(fs::path const& path) {
    // A missing file reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void write_text(fs::path const& path, std::string const& text) {
    // Parent folders are created first, so a test can write into a folder the writer has not made
    // yet.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names_in(fs::path const& folder) {
    std::vector<std::string> names;
    // A folder that does not exist lists as empty, so a test can check a folder that the code
    // under test never created.
    if (fs::exists(folder)) {
        for (auto const& item : fs::directory_iterator(folder)) {
            names.push_back(item.path().filename().string());
        }
    }
    return names;
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only
        // rights; the test aborts if it cannot.
        std::string pattern = (fs::temp_directory_path() / "xdg-login-items.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        m_path = pattern;
    }
    ~TemporaryFolder() {
        // Owner rights go back on etc and the system autostart folder before removal, since a test
        // may leave the latter read-only; errors are ignored because either folder may not exist.
        std::error_code ignored;
        fs::permissions(m_path / "etc", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(system_folder(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    AutostartFolders folders() const {
        // The system list holds the first and then the later system folder, and none of the three
        // folders is created here, so the writer must create what it needs.
        return {{system_folder(), later_system_folder()}, m_path / "home/.config/autostart"};
    }
    // The first folder of the system's, where entries are written.
    fs::path system_folder() const { return m_path / "etc/xdg/autostart"; }
    // A folder further down the system's list, which an installer may have filled.
    fs::path later_system_folder() const { return m_path / "usr/share/xdg/autostart"; }

private:
    fs::path m_path;
};

XdgLoginItems make_items(AutostartFolders folders, std::string path = "/opt/velmora/pellamo-seat",
                         std::vector<std::string> arguments = {}) {
    // The callback returns a copy of the fixed folders wrapped in a successful Result, so the
    // environment plays no part.
    return XdgLoginItems({NAME, std::move(path), std::move(arguments)},
                         [folders] { return Result<AutostartFolders>(folders); });
}

class XdgLoginItemsTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the temporary tree exists before folders and
    // items are built from it.
    TemporaryFolder temporary;
    AutostartFolders folders = temporary.folders();
    XdgLoginItems items = make_items(folders);
};

TEST_F(XdgLoginItemsTest, EnableWritesTheSystemEntryWhenTheSystemFolderIsWritable) {
    // The system autostart folder does not exist yet, so enable must create it as well as the
    // entry.
    ASSERT_TRUE(items.enable());

    EXPECT_THAT(names_in(temporary.system_folder()), ::testing::ElementsAre(FILE_NAME));
    EXPECT_THAT(names_in(folders.user), ::testing::IsEmpty());
    auto const keys = read_entry_group(read_text(temporary.system_folder() / FILE_NAME));
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), NAME);
    EXPECT_THAT(split_exec(keys.at("Exec")), ::testing::ElementsAre("/opt/velmora/pellamo-seat"));
    // The entry must be readable by all and writable only by its owner, mode 0644.
    EXPECT_EQ(fs::status(temporary.system_folder() / FILE_NAME).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_TRUE(items.is_enabled().value());
}

TEST_F(XdgLoginItemsTest, DisableRemovesTheEntryFromBothFoldersAndMissingOnesAreFine) {
    // Disabling with no entry anywhere succeeds.
    ASSERT_TRUE(items.disable());
    ASSERT_TRUE(items.enable());
    // A copy of the entry is placed in the user folder too, so disable has two files to remove.
    write_text(folders.user / FILE_NAME, read_text(temporary.system_folder() / FILE_NAME));

    ASSERT_TRUE(items.disable());

    EXPECT_THAT(names_in(temporary.system_folder()), ::testing::IsEmpty());
    EXPECT_THAT(names_in(folders.user), ::testing::IsEmpty());
    EXPECT_FALSE(items.is_enabled().value());
    EXPECT_TRUE(items.disable());
}

TEST_F(XdgLoginItemsTest, DisableAlsoRemovesTheEntryFromLaterSystemFolders) {
    // An entry the writer did not make, found only in the later folder, already counts as enabled.
    write_text(temporary.later_system_folder() / FILE_NAME, "[Desktop Entry]\nExec=x\n");
    ASSERT_TRUE(items.is_enabled().value());

    ASSERT_TRUE(items.disable());

    EXPECT_THAT(names_in(temporary.later_system_folder()), ::testing::IsEmpty());
    EXPECT_FALSE(items.is_enabled().value());
}

TEST_F(XdgLoginItemsTest, AUserEntryThatSwitchesTheSystemEntryOffIsKeptByDisable) {
    // A Hidden key with blanks around '=' and the GNOME switch are both tried as ways for a user
    // entry to switch the item off.
    for (std::string const switch_off : {"Hidden = true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(switch_off);
        // Each pass writes the system entry again, since the previous pass's disable removed it.
        ASSERT_TRUE(items.enable());
        std::string const user_entry = "[Desktop Entry]\nType=Application\n" + switch_off + "\n";
        write_text(folders.user / FILE_NAME, user_entry);

        EXPECT_FALSE(items.is_enabled().value());
        ASSERT_TRUE(items.disable());
        EXPECT_THAT(names_in(temporary.system_folder()), ::testing::IsEmpty());
        // The user entry that switches the item off is kept byte for byte, while the system entry
        // goes.
        EXPECT_EQ(read_text(folders.user / FILE_NAME), user_entry);
    }
}

TEST(XdgLoginItemsIsEnabled, AnswersFromTheMostImportantEntry) {
    std::string const entry = "[Desktop Entry]\nType=Application\nExec=x\n";
    std::string const gnome_off = entry + "X-GNOME-Autostart-enabled=false\n";
    std::optional<std::string> const none;
    struct Case {
        char const* name;
        std::optional<std::string> user;
        std::optional<std::string> system;
        std::optional<std::string> later_system;
        bool expected;
    };
    // The user entry ranks above the first system folder's, which ranks above the later one's, and
    // only the highest-ranked existing entry decides. A hidden later entry cannot turn off the
    // first system one. Hidden counts only inside the Desktop Entry group, and the GNOME switch
    // counts even with blanks around '=' and after the value.
    Case const cases[] = {
        {"no entry", none, none, none, false},
        {"a system entry", none, entry, none, true},
        {"an entry in a later system folder", none, none, entry, true},
        {"a user entry", entry, none, none, true},
        {"a hidden user entry over a system entry", entry + "Hidden=true\n", entry, none, false},
        {"a hidden user entry over a later one", entry + "Hidden=true\n", none, entry, false},
        {"a user entry not hidden", entry + "Hidden=false\n", entry, none, true},
        {"Hidden in another group", entry + "[Desktop Action Quit]\nExec=y\nHidden=true\n", entry,
         none, true},
        {"a user entry switched off for GNOME", gnome_off, entry, none, false},
        {"the GNOME switch with blanks", entry + "X-GNOME-Autostart-enabled = false \n", entry,
         none, false},
        {"a user entry switched on for GNOME", entry + "X-GNOME-Autostart-enabled=true\n", none,
         entry, true},
        {"a system entry switched off for GNOME", none, gnome_off, none, false},
        {"the first system entry over a hidden later one", none, entry, entry + "Hidden=true\n",
         true},
        {"a hidden first system entry over a later one", none, entry + "Hidden=true\n", entry,
         false},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh tree, removed when temporary goes out of scope at the end of the
        // pass.
        TemporaryFolder temporary;
        auto const folders = temporary.folders();
        // The first system folder is made even when a case writes nothing to it.
        fs::create_directories(temporary.system_folder());
        for (auto const& [text, folder] :
             {std::pair{test.user, folders.user}, std::pair{test.system, folders.system[0]},
              std::pair{test.later_system, folders.system[1]}}) {
            if (text) {
                write_text(folder / FILE_NAME, *text);
            }
        }
        auto items = make_items(folders);
        EXPECT_EQ(items.is_enabled().value(), test.expected);
    }
}

TEST_F(XdgLoginItemsTest, APathWithShellAndEscapeCharactersReadsBackUnchanged) {
    // The path holds a double quote, a dollar sign, backticks, a percent sign, a literal
    // backslash-n, a double backslash, a tab and a line feed, each needing escapes at one or both
    // layers.
    std::string const path = "/opt/My \"Seat\" $HOME `id` 100% \\n\\\\x\ttab\nline/pellamo-seat";
    // Written as it stands, "%u" would be a field code and split_exec would fail the test, so it
    // must come out as "%%u".
    std::vector<std::string> const arguments{" --lead", "%u", "a'b;c"};
    auto items = make_items(folders, path, arguments);

    ASSERT_TRUE(items.enable());

    auto const file = read_text(temporary.system_folder() / FILE_NAME);
    // One entry per line: the line feed and tab of the path stay escaped.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);
    auto const exec = split_exec(read_entry_group(file).at("Exec"));
    // Three arguments after the path make four words; an unescaped blank in the path would split
    // it into more.
    ASSERT_EQ(exec.size(), 4u);
    EXPECT_EQ(exec[0], path);
    EXPECT_EQ(std::vector(exec.begin() + 1, exec.end()), arguments);
}

TEST_F(XdgLoginItemsTest, EnableReplacesAnExistingEntryWholeAndLeavesNoTemporaryFile) {
    // A stale entry carrying Hidden=true sits where enable will write.
    write_text(temporary.system_folder() / FILE_NAME, "[Desktop Entry]\nExec=old\nHidden=true\n");

    ASSERT_TRUE(items.enable());

    // A single file in the folder means no temporary file was left beside the entry, and a missing
    // Hidden key means the old content was not merged in.
    EXPECT_THAT(names_in(temporary.system_folder()), ::testing::ElementsAre(FILE_NAME));
    EXPECT_EQ(read_entry_group(read_text(temporary.system_folder() / FILE_NAME)).count("Hidden"),
              0u);
    EXPECT_TRUE(items.is_enabled().value());
}

// Runs in a child process that gave up root, so that folder permissions hold; returns what went
// wrong, or nothing.
std::string check_unwritable_system_folder() {
    // The tree is made after the caller has given up root, so the unprivileged user owns it.
    TemporaryFolder temporary;
    auto const folders = temporary.folders();
    auto items = make_items(folders);
    fs::create_directories(temporary.system_folder());
    // The other entry keeps the system folder non-empty, and owner read and execute alone then let
    // it be listed and entered but not written.
    write_text(temporary.system_folder() / "other.desktop", "[Desktop Entry]\n");
    fs::permissions(temporary.system_folder(), fs::perms::owner_read | fs::perms::owner_exec);
    std::ostringstream problems;

    if (!items.enable()) {
        problems << "enable failed; ";
    }
    // Enable must fall back, leaving the entry in the user folder and not in the system one.
    if (fs::exists(temporary.system_folder() / FILE_NAME) ||
        !fs::exists(folders.user / FILE_NAME)) {
        problems << "the entry is not in the user folder alone; ";
    }
    if (auto const enabled = items.is_enabled(); !enabled || !*enabled) {
        problems << "is_enabled is not true; ";
    }
    // Disable must not fail on the unwritable system folder, which holds no entry, and must still
    // remove the user entry.
    if (!items.disable() || fs::exists(folders.user / FILE_NAME)) {
        problems << "disable did not pass over the system folder and remove the user entry; ";
    }
    // With the user folder read-only as well, enable has nowhere to write and must report the
    // operating system's permission error, errno 13.
    fs::permissions(folders.user, fs::perms::owner_read | fs::perms::owner_exec);
    auto const refused = items.enable();
    if (refused || refused.error().message != "Permission denied (os error 13)") {
        problems << "a refusal in both folders is not reported as such; ";
    }
    // The destructor restores rights only on etc and the system folder, so the user folder gets
    // its rights back here before cleanup.
    fs::permissions(folders.user, fs::perms::owner_all);
    return problems.str();
}

void run_as_unprivileged_user(std::string (*check)()) {
    // Root ignores permission bits, so the child switches to fixed unprivileged ids; setgid comes
    // first because after setuid the process may no longer change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::fputs("could not give up root\n", stderr);
        // _Exit ends the child at once, skipping destructors and exit handlers; 2 marks failing to
        // give up root, 1 a check with problems and 0 success.
        std::_Exit(2);
    }
    auto const problems = check();
    std::fputs(problems.c_str(), stderr);
    std::_Exit(problems.empty() ? 0 : 1);
}

TEST(XdgLoginItemsUnprivileged, UsesTheUserFolderWhenTheSystemFolderRefuses) {
    // EXPECT_EXIT runs the call in a child process and passes only on exit code 0; the empty
    // pattern accepts any standard error output.
    EXPECT_EXIT(run_as_unprivileged_user(check_unwritable_system_folder),
                ::testing::ExitedWithCode(0), "");
}

// --- Folders from the environment ---

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each variable that is set is saved, so TearDown can put it back and unset the rest.
        for (auto const* name : {"XDG_CONFIG_DIRS", "XDG_CONFIG_HOME", "HOME"}) {
            if (char const* value = std::getenv(name)) {
                m_saved[name] = value;
            }
        }
    }
    void TearDown() override {
        for (auto const* name : {"XDG_CONFIG_DIRS", "XDG_CONFIG_HOME", "HOME"}) {
            if (m_saved.contains(name)) {
                ::setenv(name, m_saved[name].c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    static void set(char const* name, char const* value) {
        // A null value unsets the variable, so the cases can tell unset from empty.
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    std::map<std::string, std::string> m_saved;
};

TEST_F(EnvironmentTest, FoldersFollowTheBaseDirectoryRules) {
    struct Case {
        char const* config_dirs;
        char const* config_home;
        std::vector<std::string> system;
        char const* user;
    };
    // Unset or empty variables fall back to /etc/xdg and $HOME/.config. Relative and empty entries
    // of the system list are dropped and the rest keep their order. A trailing slash gives no
    // doubled separator, and a relative config home is ignored, as is a system list with no
    // absolute entry.
    Case const cases[] = {
        {nullptr, nullptr, {"/etc/xdg/autostart"}, "/home/agent/.config/autostart"},
        {"", "", {"/etc/xdg/autostart"}, "/home/agent/.config/autostart"},
        {"/srv/xdg:/etc/xdg",
         "/cfg",
         {"/srv/xdg/autostart", "/etc/xdg/autostart"},
         "/cfg/autostart"},
        {"relative:/opt/xdg::/etc/xdg/",
         "relative",
         {"/opt/xdg/autostart", "/etc/xdg/autostart"},
         "/home/agent/.config/autostart"},
        {"relative", nullptr, {"/etc/xdg/autostart"}, "/home/agent/.config/autostart"},
    };
    ::setenv("HOME", "/home/agent", 1);
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.config_dirs ? test.config_dirs : "(unset)") + " / " +
                     (test.config_home ? test.config_home : "(unset)"));
        set("XDG_CONFIG_DIRS", test.config_dirs);
        set("XDG_CONFIG_HOME", test.config_home);

        auto const folders = autostart_folders_from_environment();

        ASSERT_TRUE(folders);
        std::vector<std::string> system;
        for (auto const& folder : folders->system) {
            system.push_back(folder.string());
        }
        EXPECT_EQ(system, test.system);
        EXPECT_EQ(folders->user.string(), test.user);
    }
}

TEST_F(EnvironmentTest, WithoutHomeTheAccountsHomeFolderIsUsed) {
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");

    auto const folders = autostart_folders_from_environment();

    ASSERT_TRUE(folders);
    EXPECT_TRUE(folders->user.is_absolute());
    EXPECT_EQ(folders->user.filename().string(), "autostart");
    EXPECT_EQ(folders->user.parent_path().filename().string(), ".config");
}

} // namespace
} // namespace velmora::platform
