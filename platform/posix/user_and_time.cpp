/*
 * Asks the system for the process number, the effective user's name, the host name and the time in
 * UTC.
 */
#include "platform/user_and_time.h"

#include <array>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace platform {

unsigned long ProcessId()
{
    return static_cast<unsigned long>(::getpid());
}

std::string LoginName()
{
    // An entry too long for this buffer fails the lookup, and the number is given instead, as in
    // "uid 1000".
    std::array<char, 4096> buffer {};
    struct passwd entry {};
    struct passwd* found = nullptr;
    const uid_t uid = ::geteuid();
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string HostName()
{
    // The last byte stays zero, so a name cut short still ends.
    std::array<char, 256> name {};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

std::string UtcTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace platform
