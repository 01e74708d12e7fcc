#include "platform/drives.h"

#include "platform/win32/wide_path.h"

#include <windows.h>

namespace platform {

// Windows keeps the list itself: the source is not read.
const char* const kSystemDriveList = "";

std::vector<Drive> ListDrives(const std::string&)
{
    std::vector<Drive> drives;
    wchar_t roots[512];
    const DWORD n = ::GetLogicalDriveStringsW(512, roots);
    if (n == 0 || n >= 512)
        return drives;
    for (const wchar_t* root = roots; *root; root += wcslen(root) + 1) {
        Drive drive;
        drive.root = win32::Narrow(root);
        switch (::GetDriveTypeW(root)) {
        case DRIVE_FIXED:
        case DRIVE_RAMDISK: drive.kind = DriveKind::Disk; break;
        case DRIVE_REMOVABLE: drive.kind = DriveKind::Removable; break;
        case DRIVE_CDROM: drive.kind = DriveKind::Optical; break;
        case DRIVE_REMOTE: drive.kind = DriveKind::Network; break;
        default: continue; // no root folder, or unknown
        }
        // Only fixed disks are asked for their name and file system:
        // removable, optical and network drives may take seconds to answer.
        wchar_t label[MAX_PATH + 1] = {}, type[MAX_PATH + 1] = {};
        if (drive.kind == DriveKind::Disk &&
            ::GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, type, MAX_PATH + 1)) {
            drive.device = win32::Narrow(label);
            drive.type = win32::Narrow(type);
        }
        drives.push_back(std::move(drive));
    }
    return drives; // in the order of their letters
}

} // namespace platform
