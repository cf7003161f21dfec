// Cross-compiled with mingw-w64 and run under wine by the test suite: runs win_process against
// this very program in its child roles, and against the system PowerShell, which wine does not have.
#include "printing/win_process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char *text(win_process::Status status) {
    switch (status) {
    case win_process::Status::NotStarted:
        return "not-started";
    case win_process::Status::Finished:
        return "finished";
    case win_process::Status::TimedOut:
        return "timed-out";
    case win_process::Status::Failed:
        return "failed";
    }
    return "?";
}

std::string utf8(const std::wstring &text) {
    std::string out;
    if (text.empty())
        return out;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring self() {
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

void write(const std::string &bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Arguments the command line must carry through unchanged: spaces, quotes, backslashes before a
// quote and at the end, an empty one, a line feed (the PowerShell script has them) and accents.
const std::vector<std::wstring> kTricky{
    L"plain", L"with space", L"quote\"inside",   L"trailing\\",   L"back\\\\\"slash",
    L"",      L"two\nlines", L"$_.Name -eq 'x'", L"Peque\u00f1a", L"C:\\dir with space\\"};

} // namespace

int wmain(int argc, wchar_t **argv) {
    const std::wstring role = argc > 1 ? argv[1] : L"";
    _setmode(_fileno(stdout), _O_BINARY); // what is written is what the parent must read
    if (role == L"--echo") {              // each argument in brackets, one a line; exit code 3
        for (int i = 2; i < argc; ++i)
            write("[" + utf8(argv[i]) + "]\n");
        return 3;
    }
    if (role == L"--large") { // more than any pipe buffer holds
        write(std::string(300000, 'x'));
        return 0;
    }
    if (role == L"--hang") {
        Sleep(60000);
        return 0;
    }

    const std::wstring powershell = win_process::systemPowerShell();
    std::printf("powershell: %s\n", utf8(powershell).c_str());
    const win_process::Result absent = win_process::run(
        powershell, {L"-NoProfile", L"-Command", L"Get-Printer"}, std::chrono::milliseconds(6000));
    std::printf("powershell run: %s, %zu bytes\n", text(absent.status), absent.output.size());

    std::vector<std::wstring> echoArguments{L"--echo"};
    echoArguments.insert(echoArguments.end(), kTricky.begin(), kTricky.end());
    const win_process::Result echo =
        win_process::run(self(), echoArguments, std::chrono::milliseconds(30000));
    std::string expected;
    for (const std::wstring &argument : kTricky)
        expected += "[" + utf8(argument) + "]\n";
    std::printf("echo: %s, exit %lu, arguments %s\n", text(echo.status), echo.exitCode,
                echo.output == expected ? "unchanged" : ("changed:\n" + echo.output).c_str());

    const win_process::Result large =
        win_process::run(self(), {L"--large"}, std::chrono::milliseconds(30000));
    std::printf("large: %s, %zu bytes\n", text(large.status), large.output.size());
    const win_process::Result capped =
        win_process::run(self(), {L"--large"}, std::chrono::milliseconds(30000), 1000);
    std::printf("over the cap: %s, %zu bytes\n", text(capped.status), capped.output.size());

    const win_process::Result hang = win_process::run(self(), {L"--hang"}, std::chrono::milliseconds(1500));
    std::printf("hang: %s\n", text(hang.status));
    return 0;
}
