#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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
// screen, the pointer, the locale's names).
SystemFacts linuxSystemFacts(const LinuxFactSources& sources);

// The mounted filesystems that stand for drives, sorted by mount point;
// pseudo filesystems (proc, sysfs, cgroups ...) and mounted files are left out.
std::vector<Drive> mountedDrives(const std::filesystem::path& root);

// The buttons of the mouse with the most of them (left, right, middle and the
// side buttons the kernel reports for a device it handles as a mouse; wheels
// are not buttons), 0 without a mouse, or nothing when the kernel's list of
// input devices under root cannot be read.
std::optional<int> mouseButtonCount(const std::filesystem::path& root);

// A value named by its registry-style path, from the Linux source that holds
// the same fact; the empty text for any other path or when it cannot be read.
std::string registryStyleValue(const std::filesystem::path& root, std::string_view path);

inline constexpr std::string_view kProcessorNameKey =
    "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\Processornamestring";

}  // namespace miravel::platform
