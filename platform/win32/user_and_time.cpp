/*
 * Asks Windows for the process id, the user, the machine and the UTC clock; both names arrive as
 * UTF-16 and pass through one helper that turns them into UTF-8.
 */
#include "platform/user_and_time.h"

#include <cstdio>
#include <windows.h>

namespace platform {

namespace {

std::string Utf8(const wchar_t* text, size_t size)
{
    if (size == 0)
        return {};
    // This call only measures. The length is passed explicitly, so no closing NUL is counted or
    // written.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, int(size), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

} // namespace

unsigned long ProcessId()
{
    return ::GetCurrentProcessId();
}

std::string LoginName()
{
    // Room for the longest user name, 256 characters, and its closing NUL.
    wchar_t name[257];
    DWORD size = 257;
    if (!::GetUserNameW(name, &size) || size == 0)
        return "unknown user";
    return Utf8(name, size - 1); // the size counts the closing NUL
}

std::string HostName()
{
    wchar_t name[256];
    DWORD size = 256;
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        return {};
    // Unlike GetUserNameW, this call leaves the closing NUL out of the size.
    return Utf8(name, size);
}

std::string UtcTimeNow()
{
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned(utc.wYear), unsigned(utc.wMonth),
                  unsigned(utc.wDay), unsigned(utc.wHour), unsigned(utc.wMinute), unsigned(utc.wSecond));
    return text;
}

} // namespace platform
