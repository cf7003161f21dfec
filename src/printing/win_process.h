#pragma once

// Running a program with a deadline on Windows (win_process_windows.cpp), free of Qt so that the
// cross-compiled check in the test suite runs exactly this code under wine. The printer listing
// runs PowerShell through it on a worker thread.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace win_process {

enum class Status { NotStarted, Finished, TimedOut, Failed };

struct Result {
    Status status = Status::NotStarted;
    unsigned long exitCode = 0; // when Finished
    std::string output;         // standard output, bytes as written
};

// The command line from which the C runtime (and CommandLineToArgvW) splits back exactly
// `program` and `arguments`.
std::wstring commandLine(const std::wstring &program, const std::vector<std::wstring> &arguments);

// The system's Windows PowerShell: <system folder>\WindowsPowerShell\v1.0\powershell.exe. A full
// path, so that no powershell.exe planted in the working folder or on PATH is ever run.
std::wstring systemPowerShell();

// Runs `program` (a full path; nothing is searched) without a window, with empty standard input
// and error output discarded, and collects its standard output until it exits. A process still
// running at `limit` (or writing more than `maxOutput` bytes) is terminated: TimedOut (Failed).
// Returns within `limit` plus at most a second for the termination.
Result run(const std::wstring &program, const std::vector<std::wstring> &arguments,
           std::chrono::milliseconds limit, std::size_t maxOutput = 8u << 20);

} // namespace win_process
