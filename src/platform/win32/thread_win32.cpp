/*
 * Starts named threads with CreateThread. start_thread packs the name and the body into a
 * heap-allocated Start, and the new thread's entry, run, takes ownership of it. run names the
 * thread, runs the body, and frees the Start when it returns. The returned Win32Thread owns the
 * thread handle: join waits and then closes it, detach closes it without waiting, and the
 * destructor closes any handle still held.
 */
#include "platform/thread.h"

#include "platform/system.h"
#include "platform/win32/text_win32.h"

#include <windows.h>

#include <string>

namespace velmora::platform {
namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Thread names arrived with Windows 10 1607: looked up, so that older systems just go without.
void name_current_thread(std::string const& name) {
    HMODULE const kernel = GetModuleHandleW(L"kernel32.dll");
    // The address passes through a plain function pointer before its cast to the exact signature.
    auto const set_description =
        kernel ? reinterpret_cast<SetThreadDescriptionFunction>(
                     reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")))
               : nullptr;
    if (set_description) {
        set_description(GetCurrentThread(), win32::to_wide(name).c_str());
    }
}

DWORD WINAPI run(void* raw) {
    // From here this thread owns the Start, which is freed when run returns.
    std::unique_ptr<Start> start(static_cast<Start*>(raw));
    name_current_thread(start->name);
    start->body();
    return 0;
}

class Win32Thread final : public Thread {
public:
    explicit Win32Thread(HANDLE handle) : m_handle(handle) {}
    ~Win32Thread() override {
        if (m_handle) {
            CloseHandle(m_handle);
        }
    }
    void join() override {
        WaitForSingleObject(m_handle, INFINITE);
        // Closes and nulls the handle so the destructor does not close it a second time.
        detach();
    }
    void detach() override {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};

} // namespace

Result<std::unique_ptr<Thread>> start_thread(std::string name, std::size_t stack_size,
                                             std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
    // The size is the stack's reservation, as the caller asks, not its first commit.
    HANDLE const handle = CreateThread(nullptr, stack_size, run, start.get(),
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!handle) {
        // The error text is the debug form, with the code, its kind and the system's message.
        return make_error(os_error_debug_text(static_cast<int>(GetLastError())));
    }
    // Released only once the thread exists; if CreateThread fails, start still owns the Start and
    // frees it on return.
    start.release();
    return std::make_unique<Win32Thread>(handle);
}

} // namespace velmora::platform
