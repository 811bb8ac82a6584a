#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::testing {

// The build puts the tests beside the mirror of their source folder: <build>/tests/win32.
inline std::filesystem::path build_folder() {
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(own).parent_path().parent_path().parent_path();
}

// A program started with its error stream into a pipe; ended when the test lets go of it.
struct Child {
    PROCESS_INFORMATION process{};
    HANDLE error_stream = nullptr;
    Child() = default;
    Child(Child const&) = delete;
    Child& operator=(Child const&) = delete;
    ~Child() {
        if (process.hProcess) {
            TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        if (error_stream) {
            CloseHandle(error_stream);
        }
    }
};

// Starts the program with an argument it must ignore, its error stream redirected as whoever
// starts it might.
inline bool start(std::filesystem::path const& program, Child& child) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!CreatePipe(&child.error_stream, &write_end, &inherit, 1 << 16)) {
        return false;
    }
    SetHandleInformation(child.error_stream, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = write_end;
    std::wstring command = L"\"" + program.wstring() + L"\" --ignored-argument";
    bool const started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &child.process);
    CloseHandle(write_end);
    return started;
}

// Everything the stream gives until its writer is gone.
inline std::string read_all(HANDLE stream) {
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(stream, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        text.append(chunk, got);
    }
    return text;
}

// Adds what the stream gives to `text` until `text` holds `wanted`, the writer is gone or the
// time is up; answers whether it holds it.
inline bool read_until(HANDLE stream, std::string& text, std::string const& wanted,
                       DWORD milliseconds) {
    ULONGLONG const until = GetTickCount64() + milliseconds;
    while (text.find(wanted) == std::string::npos) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(stream, nullptr, 0, nullptr, &waiting, nullptr)) {
            return false;
        }
        if (waiting == 0) {
            if (GetTickCount64() >= until) {
                return false;
            }
            Sleep(20);
            continue;
        }
        std::string chunk(waiting, '\0');
        DWORD got = 0;
        if (!ReadFile(stream, chunk.data(), waiting, &got, nullptr)) {
            return false;
        }
        text.append(chunk, 0, got);
    }
    return true;
}

// Answers whether the condition came true before the time was up.
inline bool wait_until(std::function<bool()> const& condition, DWORD milliseconds = 30000) {
    ULONGLONG const until = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() >= until) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

// A top-level window of the child's with this class, or null.
inline HWND window_of(Child const& child, wchar_t const* class_name) {
    struct Search {
        DWORD process_id;
        std::wstring_view class_name;
        HWND window = nullptr;
    } search{child.process.dwProcessId, class_name};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (owner == search.process_id && name == search.class_name) {
                search.window = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.window;
}

} // namespace velmora::testing
