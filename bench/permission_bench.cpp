/*
 * Times the shell's permission authority on three resolutions: an admitted local call, a refused
 * unlisted local command, and a refused remote call. It also times building the catalogue together
 * with the authority. Each resolve benchmark builds the authority once, before its timed loop, so
 * only resolve_command_access is measured, always with "main" as both window and web view label.
 */
#include "config/permission_authority.h"

#include "config/url.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmora::config;

std::unique_ptr<PermissionAuthority> shell_authority() {
    // Dereferences the build result directly, so the shipped catalogue must build without error.
    return std::move(*build_permission_authority(build_permission_catalogue()));
}

void resolve(benchmark::State& state, std::string_view command, CallOrigin const& origin) {
    auto const authority = shell_authority();
    for (auto _ : state) {
        auto access = authority->resolve_command_access(command, "main", "main", origin);
        benchmark::DoNotOptimize(access);
    }
}

void BM_ResolveAdmitted(benchmark::State& state) {
    resolve(state, "plugin:window|show", LocalOrigin{});
}
BENCHMARK(BM_ResolveAdmitted);

void BM_ResolveRefusedUnlisted(benchmark::State& state) {
    resolve(state, "plugin:window|close", LocalOrigin{});
}
BENCHMARK(BM_ResolveRefusedUnlisted);

// The shell's everyday case: the remote workbench page calls a listed command.
void BM_ResolveRefusedRemote(benchmark::State& state) {
    resolve(state, "plugin:window|show",
            RemoteOrigin{*Url::parse("https://workbench.velmora.example/app")});
}
BENCHMARK(BM_ResolveRefusedRemote);

void BM_BuildCatalogueAndAuthority(benchmark::State& state) {
    for (auto _ : state) {
        auto authority = build_permission_authority(build_permission_catalogue());
        benchmark::DoNotOptimize(authority);
    }
}
BENCHMARK(BM_BuildCatalogueAndAuthority)->Unit(benchmark::kMicrosecond);

} // namespace
