/*
 * Tests user_folder, which maps each UserFolder value to a path from the XDG base-directory
 * variables, the home folder and the user-dirs.dirs file in the configuration home. The fixture
 * saves and unsets each listed variable, points HOME at a temporary folder and restores the
 * earlier environment when the test ends. Each check turns the result, or its error message, into
 * one string for comparison.
 */
#include "platform/user_folders.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

// The variables the fixture saves, unsets and later restores.
constexpr char const* VARIABLES[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                     "XDG_CACHE_HOME", "XDG_BIN_HOME",    "XDG_RUNTIME_DIR",
                                     "TMPDIR"};

// The environment of a desktop session whose home is a temporary folder; restored afterwards.
class XdgUserFolders : public ::testing::Test {
protected:
    XdgUserFolders() {
        // Members are built before the constructor body, so the temporary home exists by the time
        // HOME is pointed at it after the loop.
        for (auto const* name : VARIABLES) {
            if (char const* value = std::getenv(name)) {
                m_saved[name] = value;
            }
            ::unsetenv(name);
        }
        ::setenv("HOME", home().c_str(), 1);
    }
    ~XdgUserFolders() override {
        for (auto const* name : VARIABLES) {
            auto const saved = m_saved.find(name);
            if (saved != m_saved.end()) {
                ::setenv(name, saved->second.c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }

    fs::path home() const { return m_home.path(); }

    void write_user_dirs(std::string const& text, fs::path const& config) {
        fs::create_directories(config);
        std::ofstream(config / "user-dirs.dirs") << text;
    }

    std::string folder(UserFolder which) const {
        auto const found = user_folder(which);
        // An error becomes "error: " plus its message, so one string comparison covers both
        // outcomes.
        return found ? found->string() : "error: " + found.error().message;
    }

private:
    testing::TemporaryFolder m_home;
    std::map<std::string, std::string> m_saved;
};

TEST_F(XdgUserFolders, BaseDirectoriesComeFromTheirVariablesElseFromTheHome) {
    auto const h = home().string();
    // With no variables set, each base folder falls back under the home: LocalData shares Data's
    // path, Font sits under the data folder, and Runtime has no fallback at all.
    EXPECT_EQ(folder(UserFolder::Home), h);
    EXPECT_EQ(folder(UserFolder::Config), h + "/.config");
    EXPECT_EQ(folder(UserFolder::Data), h + "/.local/share");
    EXPECT_EQ(folder(UserFolder::LocalData), h + "/.local/share");
    EXPECT_EQ(folder(UserFolder::Cache), h + "/.cache");
    EXPECT_EQ(folder(UserFolder::Executable), h + "/.local/bin");
    EXPECT_EQ(folder(UserFolder::Font), h + "/.local/share/fonts");
    EXPECT_EQ(folder(UserFolder::Runtime), "error: unknown path: the desktop names no such folder");

    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    ::setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(folder(UserFolder::Data), "/srv/data");
    // Font follows XDG_DATA_HOME, so it moves with it.
    EXPECT_EQ(folder(UserFolder::Font), "/srv/data/fonts");
    // A relative value is not a base directory: the default stands.
    EXPECT_EQ(folder(UserFolder::Cache), h + "/.cache");
    EXPECT_EQ(folder(UserFolder::Runtime), "/run/user/1000");
    EXPECT_EQ(folder(UserFolder::Temp), "/var/tmp");
}

TEST_F(XdgUserFolders, UserDirectoriesComeFromTheUsersDirsFile) {
    auto const h = home().string();
    // Without a user-dirs.dirs file, Desktop falls back to $HOME/Desktop while Download has no
    // default.
    EXPECT_EQ(folder(UserFolder::Desktop), h + "/Desktop");
    EXPECT_EQ(folder(UserFolder::Download),
              "error: unknown path: the desktop names no such folder");

    // Each line tries one rule: a duplicated name, an absolute path, "$HOME" with no slash after
    // it, an unquoted relative value, "$HOME" alone, a line with leading blanks and an unclosed
    // quote.
    write_user_dirs("# written by xdg-user-dirs-update\n"
                    "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/Old\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                    "XDG_MUSIC_DIR=\"/media/music\"\n"
                    "XDG_PICTURES_DIR=\"$HOMEPictures\"\n"
                    "XDG_VIDEOS_DIR=relative\n"
                    "XDG_TEMPLATES_DIR=\"$HOME\"\n"
                    "  XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                    "XDG_PUBLICSHARE_DIR=\"\n",
                    home() / ".config");
    EXPECT_EQ(folder(UserFolder::Desktop), h + "/桌面");
    // The last entry of a name counts.
    EXPECT_EQ(folder(UserFolder::Download), h + "/Downloads");
    EXPECT_EQ(folder(UserFolder::Audio), "/media/music");
    // A value of "$HOME" alone gives the home folder itself.
    EXPECT_EQ(folder(UserFolder::Template), h);
    // Pictures, Videos, Documents and the public share are each refused by one of the rules above
    // and answer with an error.
    for (auto const which :
         {UserFolder::Picture, UserFolder::Video, UserFolder::Document, UserFolder::Public}) {
        EXPECT_EQ(folder(which), "error: unknown path: the desktop names no such folder");
    }

    // The file lives in the configuration home.
    ::setenv("XDG_CONFIG_HOME", (home() / "elsewhere").c_str(), 1);
    // With the configuration home moved, the earlier file is no longer read, and Audio has no
    // default.
    EXPECT_EQ(folder(UserFolder::Audio), "error: unknown path: the desktop names no such folder");
    write_user_dirs("XDG_MUSIC_DIR=\"$HOME/Music\"\n", home() / "elsewhere");
    EXPECT_EQ(folder(UserFolder::Audio), h + "/Music");
}

} // namespace
} // namespace velmora::platform
