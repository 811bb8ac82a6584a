/*
 * Checks the embedded autostart_api_js text, first for its shape: a single line ending in a line
 * feed. It then runs the text in node through HARNESS inside a vm context, twice. On a window
 * without the global API object the script adds nothing. On a window with one, it defines a
 * read-only autostart property with three methods that pass plugin commands to core.invoke.
 * isEnabled returns invoke's answer, enable resolves to undefined, and a thrown error reaches the
 * caller unchanged. The node test is skipped when node is not on the path.
 */
#include "embedded/autostart_api.js.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs the script in node, once on a window without the global API object and once on one whose
// core API records the calls, and prints "ok" when the page would see what it must.
constexpr char HARNESS[] = R"js(
const assert = require('assert');
const vm = require('vm');
const script = require('fs').readFileSync(process.argv[2], 'utf8');

const bare = {};
vm.runInNewContext(script, {window: bare});
assert.deepStrictEqual(Object.keys(bare), []);

const calls = [];
const answers = {'plugin:autostart|is_enabled': false};
const window = {velmora: {core: {invoke: async (...args) => {
    calls.push(args);
    if (args[0] in answers) return answers[args[0]];
    if (args[0] === 'plugin:autostart|disable') throw 'Access is denied. (os error -2147024891)';
    return null;
}}}};
vm.runInNewContext(script, {window});
const descriptor = Object.getOwnPropertyDescriptor(window.velmora, 'autostart');
assert.ok(descriptor, 'autostart is defined');
assert.strictEqual(descriptor.writable, false);
window.velmora.autostart = 'replaced';
const api = window.velmora.autostart;
assert.deepStrictEqual(Object.keys(api).sort(), ['disable', 'enable', 'isEnabled']);

(async () => {
    assert.strictEqual(await api.enable(), undefined);
    await assert.rejects(api.disable(), (e) => e === 'Access is denied. (os error -2147024891)');
    assert.strictEqual(await api.isEnabled(), false);
    answers['plugin:autostart|is_enabled'] = true;
    assert.strictEqual(await api.isEnabled(), true);
    assert.deepStrictEqual(calls, [['plugin:autostart|enable'], ['plugin:autostart|disable'],
        ['plugin:autostart|is_enabled'], ['plugin:autostart|is_enabled']]);
    console.log('ok');
})().catch((e) => { console.error(e); process.exit(1); });
)js";

// `command -v` exits 0 only when node is found; its output is discarded.
bool node_available() {
    return std::system("command -v node >/dev/null 2>&1") == 0;
}

// Collects the command's output in chunks of up to 255 characters, appended in order. If popen
// fails the result is empty, which the test then reports as a mismatch.
std::string run(std::string const& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    ::pclose(pipe);
    return output;
}

TEST(AutostartApiScript, IsOneLineEndingInALineFeed) {
    auto const text = embedded::autostart_api_js;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The first line feed is also the last character, so the text holds no other line break.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST(AutostartApiScript, DefinesTheThreeCallsOnlyOnTheGlobalApiObject) {
    if (!node_available()) {
        GTEST_SKIP() << "node is not installed";
    }
    // The folder name includes the process id, so concurrent runs do not share files.
    auto const folder = fs::temp_directory_path() / ("autostart-api-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "script.js") << embedded::autostart_api_js;
    std::ofstream(folder / "harness.js") << HARNESS;

    // `2>&1` folds node's error output in, so a failed assertion shows its message in the
    // mismatch.
    auto const output = run("node " + (folder / "harness.js").string() + " " +
                            (folder / "script.js").string() + " 2>&1");

    // Removed before the check, so a failing run leaves no files behind.
    fs::remove_all(folder);
    EXPECT_EQ(output, "ok\n");
}

} // namespace
} // namespace velmora
