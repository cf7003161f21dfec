/*
 * Starts a child process with its standard output tied to a pipe and reads that pipe until it
 * closes, the output grows too large or the deadline passes. One deadline, fixed on entry, bounds
 * every wait for output and then the wait for the exit. The command line is quoted first, the
 * inheritance list limits what the child receives, and the parent drops its own write end before
 * reading, since otherwise the pipe would never report its end. Handles are closed by their owners
 * on each return path.
 */
#include "printing/win_process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cwchar>

namespace win_process {

namespace {

// Closes what it holds; Win32 reports failure as null or as INVALID_HANDLE_VALUE, both held as null.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    // Not copyable: two owners would close the same handle twice.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }
    // Nulls the handle after closing, so the destructor does nothing after an early reset.
    void reset() {
        if (m_handle)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }
    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle = nullptr;
};

void appendQuoted(std::wstring *line, const std::wstring &argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line->append(argument);
        return;
    }
    // Backslashes are literal except before a quote, where each one must be doubled.
    line->push_back(L'"');
    // Each turn takes a run of backslashes and the character after it. The end is tested inside,
    // because a run may be the last thing in the argument.
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        // The closing quote follows this run, so the run is doubled: one trailing backslash
        // becomes two and the quote still closes.
        if (it == argument.end()) {
            line->append(backslashes * 2, L'\\');
            break;
        }
        // Doubled, plus one to escape the quote itself: two backslashes before a quote become
        // five.
        if (*it == L'"') {
            line->append(backslashes * 2 + 1, L'\\');
            line->push_back(L'"');
        } else {
            line->append(backslashes, L'\\');
            line->push_back(*it);
        }
    }
    line->push_back(L'"');
}

// Clamped at zero, so a wait after the deadline only polls. A negative count cast to DWORD would
// turn into a wait of weeks.
DWORD millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// TerminateProcess only starts the ending, so the process gets up to a second to be really gone.
void terminate(HANDLE process) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 1000);
}

// Only the two handles the child needs are inherited, so a listing started at the same time on
// another thread cannot keep this pipe open (and this one waiting) through its own child.
struct InheritList {
    // The attribute list lives inside this buffer and keeps a pointer to `handles`, so both are
    // members that must stay in place until the list is deleted.
    std::vector<unsigned char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    HANDLE handles[2]{};

    bool init(HANDLE a, HANDLE b) {
        SIZE_T size = 0;
        // This call is expected to fail; it only reports the size needed.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            // Null tells the destructor that there is no initialised list to delete.
            list = nullptr;
            return false;
        }
        handles[0] = a;
        handles[1] = b;
        return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles,
                                         nullptr, nullptr);
    }
    ~InheritList() {
        if (list)
            DeleteProcThreadAttributeList(list);
    }
};

} // namespace

std::wstring commandLine(const std::wstring &program, const std::vector<std::wstring> &arguments) {
    // The program name is split by different rules (no escapes): quoted whole, it may hold spaces.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring &argument : arguments) {
        line.push_back(L' ');
        appendQuoted(&line, argument);
    }
    return line;
}

std::wstring systemPowerShell() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // On a folder too small for the path the call returns the size it needs, which is above
    // MAX_PATH. The result is then empty, as on failure.
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(folder, length) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

Result run(const std::wstring &program, const std::vector<std::wstring> &arguments,
           std::chrono::milliseconds limit, std::size_t maxOutput) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Result result;

    // An anonymous pipe cannot be read with a time-out; a named one opened for overlapped reads can.
    static std::atomic<unsigned> serial{0};
    // The process id separates running processes and the counter separates calls within one, so
    // simultaneous runs get different pipes.
    wchar_t pipeName[96];
    std::swprintf(pipeName, 96, L"\\\\.\\pipe\\orvane-run-%lu-%u",
                  static_cast<unsigned long>(GetCurrentProcessId()), serial.fetch_add(1));
    // FIRST_PIPE_INSTANCE makes the creation fail if the name already exists, rather than join
    // another pipe. The null security attributes keep this end out of the child.
    const Handle readEnd(CreateNamedPipeW(
        pipeName, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr));
    if (!readEnd)
        return result;
    // Handles named in an inheritance list must also be inheritable themselves.
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    Handle writeEnd(
        CreateFileW(pipeName, GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const Handle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    InheritList inherit;
    if (!writeEnd || !nul || !readDone || !inherit.init(writeEnd.get(), nul.get()))
        return result;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = nul.get();
    startup.lpAttributeList = inherit.list;
    // CreateProcessW may write into the command line, so it needs a modifiable string.
    std::wstring line = commandLine(program, arguments);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        nullptr, &startup.StartupInfo, &info))
        return result;
    const Handle process(info.hProcess);
    const Handle thread(info.hThread);
    // The child holds the only write end now: the read ends when it (and anything it passed the
    // handle to) is gone.
    writeEnd.reset();
    nul.reset();

    char buffer[16384];
    for (;;) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = readDone.get();
        ResetEvent(readDone.get());
        DWORD got = 0;
        // A read that completes at once and one that is pending both go on to the wait, as the
        // event is signalled in either case. A broken pipe means that all writers are gone: the
        // normal end of output.
        if (!ReadFile(readEnd.get(), buffer, sizeof buffer, nullptr, &overlapped)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE)
                break;
            if (error != ERROR_IO_PENDING) {
                terminate(process.get());
                result.status = Status::Failed;
                return result;
            }
        }
        if (WaitForSingleObject(readDone.get(), millisecondsLeft(deadline)) != WAIT_OBJECT_0) {
            // The buffer must not be written after it goes: wait for the cancelled read to land.
            CancelIoEx(readEnd.get(), &overlapped);
            GetOverlappedResult(readEnd.get(), &overlapped, &got, TRUE);
            terminate(process.get());
            result.status = Status::TimedOut;
            return result;
        }
        if (!GetOverlappedResult(readEnd.get(), &overlapped, &got, FALSE)) {
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            terminate(process.get());
            result.status = Status::Failed;
            return result;
        }
        result.output.append(buffer, got);
        // Checked after appending: exactly `maxOutput` bytes still pass, and one more drops
        // everything collected.
        if (result.output.size() > maxOutput) {
            terminate(process.get());
            result.output.clear();
            result.status = Status::Failed;
            return result;
        }
    }

    // The end of output is not the end of the process, which may close its output and run on; it
    // gets what remains of the limit.
    if (WaitForSingleObject(process.get(), millisecondsLeft(deadline)) != WAIT_OBJECT_0) {
        terminate(process.get());
        result.status = Status::TimedOut;
        return result;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    // A non-zero code still counts as Finished; judging it is left to the caller.
    result.exitCode = code;
    result.status = Status::Finished;
    return result;
}

} // namespace win_process
