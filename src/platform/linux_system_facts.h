#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_facts.h"

// The facts of the system report read from Linux: the environment, /proc,
// /sys, /etc and the kernel's own names. Every file is read under a root
// folder, so tests can lay out a computer of their own.
namespace miravel::platform {

// What the kernel and the user database tell about the running program.
struct HostIdentity {
    std::string nodeName;       // uname: the host name
    std::string kernelName;     // uname: "Linux"
    std::string kernelRelease;  // uname: "6.1.0-18-amd64"
    std::string machine;        // uname: "x86_64"
    std::string loginName;      // the effective user's account name
    std::string homeFolder;
    std::string tempFolder;
    int processors = 0;  // processors online
};

HostIdentity currentHostIdentity();
Environment currentEnvironment();

struct LinuxFactSources {
    std::filesystem::path root = "/";
    Environment environment;
    HostIdentity host;
};

// Everything but what the window and the screen tell (the sound devices, the
// screen, the pointer, the locale's names). Read from:
//   domain name     the host name after its first dot, else the "domain" line
//                   of /etc/resolv.conf
//   drives          mountedDrives()
//   kernel version  the release's first three numbers (uname release)
//   distribution    PRETTY_NAME of /etc/os-release (else /usr/lib/os-release),
//                   else its NAME and VERSION; empty without either file
//   boards          /sys/class/dmi/id/board_vendor and board_name
//   processor       the first processor's block of /proc/cpuinfo, uname machine
//                   and the processors online
//   power           /sys/class/power_supply: a "Mains" supply's online flag;
//                   the first system battery's status "Charging", else its
//                   capacity, or energy/charge now against full
SystemFacts linuxSystemFacts(const LinuxFactSources& sources);

// The mounted filesystems that stand for drives, sorted by mount point, from
// /proc/self/mounts: tmpfs and ramfs are RAM disks, network filesystems are
// network drives, iso9660, udf and sr* devices are optical; other /dev devices
// are removable when /sys/block/<disk>/removable is 1, else fixed, as are
// overlay and zfs. Pseudo filesystems (proc, sysfs, cgroups ...), whatever is
// mounted under /proc, /sys and /dev, and mounted files are left out.
std::vector<Drive> mountedDrives(const std::filesystem::path& root);

// The buttons of the mouse with the most of them (left, right, middle and the
// side buttons the kernel reports for a device it handles as a mouse; wheels
// are not buttons), 0 without a mouse, or nothing when the kernel's list of
// input devices under root cannot be read.
std::optional<int> mouseButtonCount(const std::filesystem::path& root);

}  // namespace miravel::platform
