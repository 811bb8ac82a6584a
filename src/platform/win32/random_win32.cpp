#include "platform/system.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace velmora::platform {
namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);

// The system's generator: ProcessPrng where bcryptprimitives.dll exports it (Windows 10 and
// later), else nothing and BCryptGenRandom serves.
ProcessPrngFunction find_process_prng() {
    HMODULE const module =
        LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        return nullptr;
    }
    // The library stays loaded for the process's life: the function is used until it ends.
    return reinterpret_cast<ProcessPrngFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "ProcessPrng")));
}

Result<void> generate_with_bcrypt(std::span<std::byte> buffer) {
    while (!buffer.empty()) {
        ULONG const chunk = static_cast<ULONG>(
            std::min<std::size_t>(buffer.size(), std::numeric_limits<ULONG>::max()));
        NTSTATUS const status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(buffer.data()),
                                                chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            char text[64];
            std::snprintf(text, sizeof text, "BCryptGenRandom failed with status 0x%08lX",
                          static_cast<unsigned long>(status));
            return make_error(text);
        }
        buffer = buffer.subspan(chunk);
    }
    return {};
}

} // namespace

Result<void> random_bytes(std::span<std::byte> buffer) {
    static ProcessPrngFunction const process_prng = find_process_prng();
    if (!process_prng) {
        return generate_with_bcrypt(buffer);
    }
    // ProcessPrng cannot fail: it ends the process itself rather than return without bytes.
    process_prng(reinterpret_cast<PBYTE>(buffer.data()), buffer.size());
    return {};
}

} // namespace velmora::platform
