/*
 * Tests the "path" plugin's commands through CorePluginFixture, comparing each answer as text. An
 * answer is JSON, "error: " followed by a JSON-quoted message, or "not handled". The cases cover
 * lexical joining, normalising, resolving and splitting of slash-separated paths. They also cover
 * base directories built from a fake desktop's user folders and the application identifier.
 * Argument type and value errors take the form "invalid args `key` for command `name`: ...". Very
 * long and deeply climbing paths are handled too.
 */
#include "platform/process.h"
#include "support/core_plugin_fixture.h"
#include "support/hostile_json.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using nlohmann::json;
using testing::CorePluginFixture;

// One request and the exact text the fixture must answer with.
struct Case {
    std::string command;
    json arguments;
    std::string answer;
};

class PathPlugin : public ::testing::Test {
protected:
    // Checks every case and prints the command and arguments on a mismatch, so one failing case
    // does not hide the rest.
    void expect_answers(std::vector<Case> const& cases) {
        for (auto const& [command, arguments, answer] : cases) {
            EXPECT_EQ(m_app.ask("path", command, arguments), answer)
                << command << " " << arguments.dump();
        }
    }

    CorePluginFixture m_app;
};

TEST_F(PathPlugin, AnswersPathTextsAsThePlatformForms) {
    // join works on the text. ".." drops the previous part, a trailing slash is kept, and a later
    // absolute part is appended rather than restarting. Empty parts or no parts give ".".
    // normalize also keeps a trailing slash and stops ".." at the root, so "/../x" gives "/x", but
    // keeps leading ".." on a relative path. resolve restarts at an absolute part and drops the
    // trailing slash. dirname ignores a trailing slash. ext is removed only when a name is left,
    // so ".txt" stays whole. extname returns the last extension without its dot.
    expect_answers({
        {"join", {{"paths", {"a", "b", "../c"}}}, R"("a/c")"},
        {"join", {{"paths", {"/a/", "b/"}}}, R"("/a/b/")"},
        {"join", {{"paths", {"a", "/b"}}}, R"("a/b")"},
        {"join", {{"paths", {"", ""}}}, R"(".")"},
        {"join", {{"paths", json::array()}}, R"(".")"},
        {"normalize", {{"path", "/a/b/../c/./d"}}, R"("/a/c/d")"},
        {"normalize", {{"path", "a//b/"}}, R"("a/b/")"},
        {"normalize", {{"path", "a/b/.."}}, R"("a")"},
        {"normalize", {{"path", "a/.."}}, R"(".")"},
        {"normalize", {{"path", ""}}, R"(".")"},
        {"normalize", {{"path", "../../x"}}, R"("../../x")"},
        {"normalize", {{"path", "/../x"}}, R"("/x")"},
        {"normalize", {{"path", "/"}}, R"("/")"},
        {"resolve", {{"paths", {"/a", "b", "../c/"}}}, R"("/a/c")"},
        {"resolve", {{"paths", {"/a", "/b"}}}, R"("/b")"},
        {"dirname", {{"path", "/a/b/"}}, R"("/a")"},
        {"dirname", {{"path", "/a"}}, R"("/")"},
        {"dirname", {{"path", "a"}}, R"(".")"},
        {"basename", {{"path", "/a/b.txt"}}, R"("b.txt")"},
        {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, R"("b")"},
        {"basename", {{"path", "/a/.txt"}, {"ext", ".txt"}}, R"(".txt")"},
        {"basename", {{"path", "/a/b/"}, {"ext", nullptr}}, R"("b")"},
        {"extname", {{"path", "/a/b.tar.gz"}}, R"("gz")"},
        {"extname", {{"path", "a."}}, R"("")"},
        {"is_absolute", {{"path", "/a"}}, "true"},
        {"is_absolute", {{"path", "a/b"}}, "false"},
        {"is_absolute", {{"path", ""}}, "false"},
    });
}

TEST_F(PathPlugin, RefusesPathsWithoutThePartAsked) {
    // A root or empty path has no parent and "a/.." has no final name. A name that only starts
    // with a dot, like .bashrc, has no extension.
    expect_answers({
        {"dirname", {{"path", "/"}}, R"(error: "path does not have a parent")"},
        {"dirname", {{"path", ""}}, R"(error: "path does not have a parent")"},
        {"basename", {{"path", "/"}}, R"(error: "path does not have a basename")"},
        {"basename", {{"path", "a/.."}}, R"(error: "path does not have a basename")"},
        {"extname", {{"path", "/a/.bashrc"}}, R"(error: "path does not have an extension")"},
        {"extname", {{"path", "/a/b"}}, R"(error: "path does not have an extension")"},
        {"extname", {{"path", "/"}}, R"(error: "path does not have an extension")"},
    });
}

TEST_F(PathPlugin, ResolvesRelativePathsFromTheCurrentFolder) {
    // With no paths, or only relative ones, resolve starts from the process's working directory.
    auto const here = std::filesystem::current_path();
    EXPECT_EQ(m_app.ask("path", "resolve", {{"paths", json::array()}}), json(here.string()).dump());
    EXPECT_EQ(m_app.ask("path", "resolve", {{"paths", {"x", "./y"}}}),
              json((here / "x" / "y").string()).dump());
}

TEST_F(PathPlugin, ResolvesBaseDirectoriesFromTheDesktopAndTheApplicationIdentifier) {
    // Data and LocalData share one path here, so the expected texts cannot tell those two folders
    // apart.
    std::filesystem::path const data = "/home/agent/.local/share";
    std::filesystem::path const config = "/home/agent/.config";
    m_app.desktop().user_folders = {{platform::UserFolder::Data, data},
                                    {platform::UserFolder::LocalData, data},
                                    {platform::UserFolder::Config, config},
                                    {platform::UserFolder::Home, "/home/agent"}};
    auto const app = std::string("com.tessaly.pellamo-seat");
    // Directory 11 is expected to give the folder that holds the running test executable.
    auto const executable = std::filesystem::path(*platform::current_executable_path());
    auto quoted = [](std::filesystem::path const& path) {
        return json(path.string()).dump();
    };
    // Number 13 adds the application identifier to the config folder. Numbers 14, 15 and 17 add it
    // to the data folder, and 17 also adds "logs". A given path is appended, and an empty one adds
    // nothing. Numbers 1 and 16 are accepted as directories but name folders the fake desktop does
    // not set, so they fail with "unknown path" rather than with an argument error.
    expect_answers({
        {"resolve_directory", {{"directory", 4}}, quoted(data)},
        {"resolve_directory", {{"directory", 21}}, quoted("/home/agent")},
        {"resolve_directory", {{"directory", 13}}, quoted(config / app)},
        {"resolve_directory",
         {{"directory", 14}, {"path", "db/x.json"}},
         quoted(data / app / "db/x.json")},
        {"resolve_directory", {{"directory", 15}, {"path", ""}}, quoted(data / app)},
        {"resolve_directory", {{"directory", 17}}, quoted(data / app / "logs")},
        {"resolve_directory", {{"directory", 11}}, quoted(executable.parent_path())},
        {"resolve_directory",
         {{"directory", 1}},
         R"(error: "unknown path: the desktop names no such folder")"},
        {"resolve_directory",
         {{"directory", 16}},
         R"(error: "unknown path: the desktop names no such folder")"},
    });
}

TEST_F(PathPlugin, RefusesArgumentsItCannotRead) {
    // Builds the expected refusal: the message is JSON-quoted after "error: ", like every error
    // answer.
    auto const invalid = [](std::string key, std::string command, std::string message) {
        return "error: " +
               json("invalid args `" + key + "` for command `" + command + "`: " + message).dump();
    };
    // dirname given an array instead of an object reports its key as missing. For directory, 0, 24
    // and -1 are refused as invalid values, while a string or a float is refused as an invalid
    // type.
    expect_answers({
        {"join",
         {{"paths", "a"}},
         invalid("paths", "join", "invalid type: string \"a\", expected a sequence")},
        {"join",
         {{"paths", {"a", 1}}},
         invalid("paths", "join", "invalid type: integer `1`, expected a string")},
        {"resolve", json::object(),
         invalid("paths", "resolve", "command resolve missing required key paths")},
        {"dirname", json::array({"/a"}),
         invalid("path", "dirname", "command dirname missing required key path")},
        {"normalize",
         {{"path", nullptr}},
         invalid("path", "normalize", "invalid type: null, expected a string")},
        {"basename",
         {{"path", "a"}, {"ext", 5}},
         invalid("ext", "basename", "invalid type: integer `5`, expected a string")},
        {"resolve_directory",
         {{"directory", 0}},
         invalid("directory", "resolve_directory",
                 "invalid value: integer `0`, expected a base directory")},
        {"resolve_directory",
         {{"directory", 24}},
         invalid("directory", "resolve_directory",
                 "invalid value: integer `24`, expected a base directory")},
        {"resolve_directory",
         {{"directory", -1}},
         invalid("directory", "resolve_directory",
                 "invalid value: integer `-1`, expected a base directory")},
        {"resolve_directory",
         {{"directory", "4"}},
         invalid("directory", "resolve_directory",
                 "invalid type: string \"4\", expected a base directory")},
        {"resolve_directory",
         {{"directory", 4.5}},
         invalid("directory", "resolve_directory",
                 "invalid type: floating point `4.5`, expected a base directory")},
        {"resolve_directory",
         {{"directory", 4}, {"path", json::object()}},
         invalid("path", "resolve_directory", "invalid type: map, expected a string")},
    });
}

TEST_F(PathPlugin, TakesHugeAndDeeplyClimbingPathsInStride) {
    std::string climbing;
    // The 100000 "../" parts after the root all stop at "/", leaving "/x". The basename of a
    // one-mebibyte name comes back whole.
    for (int i = 0; i < 100000; ++i) {
        climbing += "../";
    }
    auto const answer = m_app.ask("path", "normalize", {{"path", "/" + climbing + "x"}});
    EXPECT_EQ(answer, R"("/x")");
    std::string const wide(1 << 20, 'a');
    EXPECT_EQ(m_app.ask("path", "basename", {{"path", "/d/" + wide}}), json(wide).dump());
}

TEST_F(PathPlugin, LeavesOtherCommandsToOthers) {
    // A command the plugin does not know is left for other plugins, not answered with an error.
    EXPECT_EQ(m_app.ask("path", "home_dir"), "not handled");
}

TEST_F(PathPlugin, RefusesHostileArgumentsAsErrors) {
    struct Slot {
        std::string command;
        json others;
        std::string key;
    };
    // Each slot names a command, the other arguments it needs, and the key that receives each
    // value from hostile_scalar_arguments.
    for (auto const& [command, others, key] : std::vector<Slot>{
             {"normalize", json::object(), "path"},
             {"basename", json::object(), "path"},
             {"basename", {{"path", "a"}}, "ext"},
             {"join", json::object(), "paths"},
             {"resolve", json::object(), "paths"},
             {"resolve_directory", json::object(), "directory"},
             {"resolve_directory", {{"directory", 4}}, "path"},
         }) {
        for (auto const& value : testing::hostile_scalar_arguments()) {
            auto arguments = others;
            arguments[key] = value;
            // Every such value must be refused as an argument error naming that key and command.
            EXPECT_TRUE(m_app.ask("path", command, arguments)
                            .starts_with("error: \"invalid args `" + key + "` for command `" +
                                         command + "`"))
                << command << " " << key << " " << value.dump().substr(0, 80);
        }
        // Leaving the key out must fail too. The exceptions are ext and resolve_directory's path,
        // which the cases above show to be optional.
        if (key != "ext" && !others.contains("directory")) {
            EXPECT_TRUE(m_app.ask("path", command, others).starts_with("error: "))
                << command << " without " << key;
        }
    }
}

} // namespace
} // namespace velmora
