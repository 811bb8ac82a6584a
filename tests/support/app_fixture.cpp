/*
 * Builds the application under test over a FakeDesktop and drives it as the system would: a
 * fixture builds it and runs the ready step, then reports tray actions, menu choices and close
 * requests. Every driver call ends by draining the fake event loop, so work the application posted
 * has run before the test checks the desktop. The asset table used here stores nothing and only
 * logs its prepare call into the desktop's log.
 */
#include "support/app_fixture.h"

#include "shell/close_handling.h"
#include "shell/setup.h"

#include <cstdlib>
#include <stdexcept>

namespace velmora::testing {
namespace {

// Holds no assets: every get answers NotStored and the entry list is empty, so the prepare call is
// its only trace.
class RecordingAssetTable final : public config::AssetTable {
public:
    explicit RecordingAssetTable(FakeDesktop& desktop) : m_desktop(desktop) {}
    void prepare() override { m_desktop.log.push_back("prepare_assets"); }
    std::expected<std::vector<std::uint8_t>, config::AssetError>
    get(std::string_view) const override {
        return std::unexpected(config::AssetError::NotStored);
    }
    std::size_t entry_count() const override { return 0; }
    void entries(std::function<void(std::string_view, std::span<std::uint8_t const>)> const&)
        const override {}
    std::vector<std::string> page_hashes(std::string_view) const override { return {}; }

private:
    FakeDesktop& m_desktop;
};

} // namespace

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the trailing six X characters in place, so the string's own writable buffer
    // is passed.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overloads keep the destructor from throwing. Owner permissions are added
    // first so removal still works when a test made the folder read-only.
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

config::WindowDefinition main_window_definition() {
    config::WindowDefinition main;
    main.title = "Velmora 坐席工作台";
    main.width = 1280;
    main.height = 860;
    main.min_width = 960;
    main.min_height = 640;
    main.center = true;
    return main;
}

config::CompiledApp fake_compiled_app(FakeDesktop& desktop) {
    config::CompiledApp compiled;
    compiled.description.identifier = "com.tessaly.pellamo-seat";
    compiled.description.windows = {main_window_definition()};
    // 16 bytes are 2 × 2 pixels × 4 channels, the size FakeTrayIcon::set_image accepts.
    compiled.default_window_icon = platform::RgbaImage{std::vector<std::uint8_t>(16, 0xff), 2, 2};
    compiled.assets = std::make_unique<RecordingAssetTable>(desktop);
    return compiled;
}

runtime::Builder test_builder() {
    return runtime::Builder("test-invoke-key-0123", "bridge();");
}

void AppFixture::build(runtime::Builder builder) {
    build(std::move(builder), fake_compiled_app(desktop));
}

void AppFixture::build(runtime::Builder builder, config::CompiledApp compiled) {
    // A failed build throws with the builder's message, so the test stops at the cause.
    auto built = std::move(builder).build(std::move(compiled), desktop.backend());
    if (!built) {
        throw std::runtime_error("build failed: " + built.error().message);
    }
    app = std::move(*built);
}

void AppFixture::start_shell() {
    auto builder = test_builder();
    // The hooks are set before build so the shell's setup and window-event handling are part of
    // the built application.
    builder.setup(shell::setup_shell).on_window_event(shell::handle_window_event);
    build(std::move(builder));
    app->ready();
    desktop.loop->run_queued();
}

void AppFixture::tray(platform::TrayEventKind kind) {
    tray_icon().report(platform::TrayEvent{kind, {1900, 10}, {1890, 0, 24, 24}});
    desktop.loop->run_queued();
}

void AppFixture::choose(std::string const& id) {
    desktop.menus.at(0)->activated(id);
    desktop.loop->run_queued();
}

bool AppFixture::request_close() {
    // The listener's answer is taken before the loop is drained, so tasks it queued still run but
    // cannot change the result.
    bool const closes =
        main_window().listener.on_close_requested() == platform::CloseResponse::Close;
    desktop.loop->run_queued();
    return closes;
}

} // namespace velmora::testing
