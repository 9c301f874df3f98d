#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The facts about this computer that the about window's system report shows,
// read when the window is activated, in Linux's own terms. A plain record, so
// the report writer that formats it is a pure function and can be tested from
// any set of facts.
namespace miravel::platform {

enum class DriveKind {
    Removable,
    Fixed,
    Network,
    Optical,
    RamDisk,
};

// A mounted filesystem that stands for a drive.
struct Drive {
    std::string mountPoint;  // "/media/usb"
    DriveKind kind;
};

struct Board {
    std::string manufacturer;
    std::string product;
};

// The process's environment, in the order the system lists it.
using Environment = std::vector<std::pair<std::string, std::string>>;

// The first three numbers of the kernel's release ("6.1.76-1-amd64" gives 6,
// 1 and 76), each at most 65535; 0 for a number the release lacks.
struct KernelVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};

// The first processor as the kernel describes it.
struct Processor {
    std::string name;          // "model name" of /proc/cpuinfo (ARM: "Processor")
    std::string architecture;  // uname machine: "x86_64"
    // As /proc/cpuinfo writes them; empty where it does not.
    std::string vendor;  // "GenuineIntel"
    std::string family;  // "6"
    std::string model;   // "158"
    std::string stepping;
    int online = 0;  // processors online
};

enum class MainsPower {
    Unknown,  // no mains supply is known
    Online,
    Offline,
};

// The system battery's state: charging, or else its level.
enum class BatteryState {
    Unknown,  // its level cannot be read
    NoBattery,
    Charging,
    High,      // above 66 %
    Middle,    // from 33 % to 66 %
    Low,       // below 33 %
    Critical,  // below 5 %
};

struct SystemFacts {
    Environment environment;
    std::string hostName;    // uname nodename
    std::string domainName;  // the DNS domain
    std::string userName;    // the effective user's account name
    std::string homeFolder;
    std::string tempFolder;
    std::string rootFolder;     // where the system's filesystem is mounted: "/"
    std::string countryName;    // the locale's country, in its own language
    std::string languageName;   // the locale's language, in itself
    std::vector<Drive> drives;  // sorted by mount point
    int mouseButtons = 0;
    int soundDevices = 0;
    int screenWidth = 0;  // device pixels
    int screenHeight = 0;
    int bitsPerPixel = 0;
    int colourPlanes = 0;
    std::string kernelName;  // uname sysname: "Linux"
    KernelVersion kernelVersion;
    // The distribution's name; empty when the system names none. Facts not
    // read from a Linux system may leave it out: the report then names the
    // system from its version.
    std::optional<std::string> distribution;
    std::vector<Board> boards;
    Processor processor;
    MainsPower mains = MainsPower::Unknown;
    BatteryState battery = BatteryState::Unknown;
};

}  // namespace miravel::platform
