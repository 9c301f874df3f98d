#include "platform/linux_system_facts.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

extern char** environ;

// Where each line of the system report comes from on Linux. A variable that
// is set (its name matched without regard to case) always wins; the source
// named here fills it in only when it is unset.
//
//  1 Nombre de PC          ComputerName, else the host name (uname nodename)
//  2 Nombre Usuario        UserName, else the effective user's account name (passwd)
//  3 Usuario de Dominio    UserDomain, else the DNS domain: the host name after its
//                          first dot, else the "domain" line of /etc/resolv.conf
//  4 Ubicación             the locale's country, in its own language (QLocale)
//  5 Idioma                the locale's language, in itself (QLocale)
//  6 Disco del Sistema     SystemDrive followed by "\", else the root mount point "/"
//  7-11 drive lists        /proc/self/mounts, sorted by mount point: tmpfs and ramfs
//                          are RAM disks (those under /proc, /sys and /dev are
//                          left out with the pseudo filesystems); network filesystems are network drives;
//                          iso9660, udf and sr* devices are CD-ROMs; other /dev
//                          devices are removable when /sys/block/<disk>/removable
//                          is 1, else fixed, as are overlay and zfs
// 12 Botones en el Mouse   /proc/bus/input/devices: the mouse buttons (BTN_LEFT to
//                          BTN_TASK) of the device handled as a mouse that has the
//                          most; when the list cannot be read, the pointing
//                          device's button count (QPointingDevice)
// 13 Tarjeta de Sonido     the audio layer's output device count
// 14 Resolución            the primary screen's size in device pixels (QScreen)
// 15 Colores en pantalla   the primary screen's depth, one plane (QScreen)
// 16 Plataforma            OS, else the kernel's name (uname sysname)
// 17 Sistema Operativo     PRETTY_NAME of /etc/os-release (else /usr/lib/os-release);
//                          never a name from the version table
// 18 Versión de Windows    the kernel release's first two numbers (uname release)
// 19 Compilación           the kernel release's third number
// 20 Versión DirectX       none: the empty value
// 21 Placa Base            /sys/class/dmi/id/board_vendor and board_name
// 22 Procesador            "model name" of /proc/cpuinfo (ARM: "Processor")
// 23 Arq. del procesador   PROCESSOR_ARCHITECTURE, else uname machine
// 24 Id. del procesador    PROCESSOR_IDENTIFIER, else "<machine> Family F Model M
//                          Stepping S, <vendor_id>" from /proc/cpuinfo
// 25 Nivel de Procesador   PROCESSOR_LEVEL, else "cpu family" of /proc/cpuinfo
// 26 Rev. del Procesador   PROCESSOR_REVISION, else model and stepping of
//                          /proc/cpuinfo as four hexadecimal digits
// 27 Num. de Procesadores  NUMBER_OF_PROCESSORS, else the processors online
// 28 Estado Energía (AC)   /sys/class/power_supply: a "Mains" supply's online flag;
//                          255 (unknown) with no mains supply
// 29 Estado Batería        /sys/class/power_supply: the first system battery's
//                          status "Charging" gives 8 (charging); otherwise its
//                          capacity, or energy/charge now against full (above 66
//                          high, below 33 low, below 5 critical); 128 with no
//                          system battery
// 30 Carpeta Raíz          SystemRoot only
// 31 Carpeta de Windows    WinDir only
// 32 Arch. de Programas    ProgramFiles only
// 33 Carpeta del Perfil    UserProfile, else the home folder ($HOME, else passwd)
// 34 Carpeta Temporal      Temp, else the temporary folder ($TMPDIR, else /tmp)
// 35 Carpeta TMP           Tmp, else the temporary folder
// 36 Rutas por Defecto     Path (PATH)

namespace miravel::platform {
namespace {

namespace fs = std::filesystem;

fs::path under(const fs::path& root, std::string_view absolute) { return root / fs::path(absolute).relative_path(); }

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

std::optional<std::string> readFirstLine(const fs::path& file) {
    auto content = readFile(file);
    if (!content) return std::nullopt;
    return trimmed(content->substr(0, content->find('\n')));
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> valueOf(const Environment& environment, std::string_view name) {
    for (const auto& [variable, value] : environment) {
        if (variable == name) return value;
    }
    for (const auto& [variable, value] : environment) {
        if (sameIgnoringCase(variable, name)) return value;
    }
    return std::nullopt;
}

// The first processor's block of /proc/cpuinfo, field name to value.
using CpuInfo = std::map<std::string, std::string, std::less<>>;

CpuInfo firstProcessor(const fs::path& root) {
    CpuInfo fields;
    const auto content = readFile(under(root, "/proc/cpuinfo"));
    if (!content) return fields;
    std::istringstream lines(*content);
    for (std::string line; std::getline(lines, line);) {
        if (trimmed(line).empty()) {
            if (!fields.empty()) break;
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        fields.emplace(trimmed(std::string_view(line).substr(0, colon)),
                       trimmed(std::string_view(line).substr(colon + 1)));
    }
    return fields;
}

std::string field(const CpuInfo& cpu, std::string_view name) {
    const auto found = cpu.find(name);
    return found == cpu.end() ? std::string() : found->second;
}

std::string processorIdentifier(const CpuInfo& cpu, const HostIdentity& host) {
    const std::string family = field(cpu, "cpu family");
    const std::string model = field(cpu, "model");
    const std::string stepping = field(cpu, "stepping");
    const std::string vendor = field(cpu, "vendor_id");
    if (family.empty() || model.empty() || stepping.empty() || vendor.empty()) return {};
    return host.machine + " Family " + family + " Model " + model + " Stepping " + stepping + ", " + vendor;
}

std::string processorRevision(const CpuInfo& cpu) {
    try {
        const int model = std::stoi(field(cpu, "model"));
        const int stepping = std::stoi(field(cpu, "stepping"));
        if (model < 0 || model > 255 || stepping < 0 || stepping > 255) return {};
        char text[8];
        std::snprintf(text, sizeof text, "%02x%02x", model, stepping);
        return text;
    } catch (const std::exception&) {
        return {};
    }
}

std::string dnsDomain(const fs::path& root, const HostIdentity& host) {
    const auto dot = host.nodeName.find('.');
    if (dot != std::string::npos) return host.nodeName.substr(dot + 1);
    const auto resolver = readFile(under(root, "/etc/resolv.conf"));
    if (!resolver) return {};
    std::istringstream lines(*resolver);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, domain;
        if (words >> keyword >> domain && keyword == "domain") return domain;
    }
    return {};
}

struct FallbackContext {
    const fs::path& root;
    const HostIdentity& host;
    const CpuInfo& cpu;
};

struct EnvironmentSource {
    std::string_view name;
    std::string (*value)(const FallbackContext&);
};

// The Linux source of each variable the report reads, used while it is unset.
// SystemRoot, WinDir, ProgramFiles and Path have none.
constexpr auto kEnvironmentSources = std::to_array<EnvironmentSource>({
    {"ComputerName", [](const FallbackContext& in) { return in.host.nodeName; }},
    {"UserName", [](const FallbackContext& in) { return in.host.loginName; }},
    {"UserDomain", [](const FallbackContext& in) { return dnsDomain(in.root, in.host); }},
    {"OS", [](const FallbackContext& in) { return in.host.kernelName; }},
    {"PROCESSOR_ARCHITECTURE", [](const FallbackContext& in) { return in.host.machine; }},
    {"PROCESSOR_IDENTIFIER", [](const FallbackContext& in) { return processorIdentifier(in.cpu, in.host); }},
    {"PROCESSOR_LEVEL", [](const FallbackContext& in) { return field(in.cpu, "cpu family"); }},
    {"PROCESSOR_REVISION", [](const FallbackContext& in) { return processorRevision(in.cpu); }},
    {"NUMBER_OF_PROCESSORS",
     [](const FallbackContext& in) {
         return in.host.processors > 0 ? std::to_string(in.host.processors) : std::string();
     }},
    {"UserProfile", [](const FallbackContext& in) { return in.host.homeFolder; }},
    {"Temp", [](const FallbackContext& in) { return in.host.tempFolder; }},
    {"Tmp", [](const FallbackContext& in) { return in.host.tempFolder; }},
});

// Undoes the octal escapes of /proc/self/mounts (a blank is "\040").
std::string unescapeMountField(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            result += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

const std::set<std::string, std::less<>> kRamFilesystems = {"tmpfs", "ramfs"};
const std::set<std::string, std::less<>> kNetworkFilesystems = {
    "nfs",       "nfs4", "cifs",  "smb3",       "smbfs",       "ncpfs",       "afs",           "ceph",
    "glusterfs", "9p",   "davfs", "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "fuse.glusterfs"};
const std::set<std::string, std::less<>> kOpticalFilesystems = {"iso9660", "udf"};
// Storage without a device node of its own.
const std::set<std::string, std::less<>> kDevicelessDiskFilesystems = {"overlay", "zfs"};

// The whole disk a block device belongs to: itself, or the disk under
// /sys/block that holds it as a partition.
std::optional<std::string> diskOf(const fs::path& root, const std::string& device) {
    std::error_code error;
    const fs::path blockFolder = under(root, "/sys/block");
    if (fs::exists(blockFolder / device, error)) return device;
    for (const auto& disk : fs::directory_iterator(blockFolder, error)) {
        if (fs::exists(disk.path() / device, error)) return disk.path().filename().string();
    }
    return std::nullopt;
}

std::optional<DriveType> driveTypeOf(const fs::path& root, const std::string& source, const std::string& type) {
    if (kRamFilesystems.contains(type)) return DriveType::RamDisk;
    if (kNetworkFilesystems.contains(type)) return DriveType::Remote;
    if (kOpticalFilesystems.contains(type)) return DriveType::CdRom;
    if (kDevicelessDiskFilesystems.contains(type)) return DriveType::Fixed;
    if (!source.starts_with("/dev/") || type == "squashfs") return std::nullopt;
    // /dev/disk/by-uuid/... and /dev/mapper/... are links to the device node.
    std::error_code error;
    fs::path device = under(root, source);
    if (fs::is_symlink(device, error)) device = fs::weakly_canonical(device, error);
    const std::string name = device.filename().string();
    if (name.starts_with("sr")) return DriveType::CdRom;
    const auto disk = diskOf(root, name);
    if (disk && readFirstLine(under(root, "/sys/block/" + *disk + "/removable")) == "1") return DriveType::Removable;
    return DriveType::Fixed;
}

bool isUnderKernelInterface(std::string_view mountPoint) {
    for (std::string_view folder : {"/proc", "/sys", "/dev"}) {
        if (mountPoint == folder || (mountPoint.starts_with(folder) && mountPoint[folder.size()] == '/')) return true;
    }
    return false;
}

struct PowerStatus {
    std::uint8_t acLine = kPowerStatusUnknown;
    std::uint8_t battery = kNoSystemBattery;
};

// A whole number alone on the first line of a sysfs file; nothing for text,
// blanks inside or a number out of range.
std::optional<long long> readNumber(const fs::path& file) {
    const auto line = readFirstLine(file);
    if (!line) return std::nullopt;
    long long number = 0;
    const auto [end, error] = std::from_chars(line->data(), line->data() + line->size(), number);
    if (error != std::errc() || end != line->data() + line->size()) return std::nullopt;
    return number;
}

// The charge left in percent, 0 to 100. A capacity above 100 (firmware that
// reports 101 %) counts as full; negative figures count as unreadable.
std::optional<int> batteryPercent(const fs::path& supply) {
    if (const auto capacity = readNumber(supply / "capacity")) {
        if (*capacity < 0) return std::nullopt;
        return static_cast<int>(std::min<long long>(*capacity, 100));
    }
    for (const char* kind : {"energy", "charge"}) {
        const auto now = readNumber(supply / (std::string(kind) + "_now"));
        const auto full = readNumber(supply / (std::string(kind) + "_full"));
        if (!now || !full || *now < 0 || *full <= 0) continue;
        // now * 100 in 64 bits overflows on absurd figures; this cannot.
        const auto left = static_cast<unsigned __int128>(std::min(*now, *full));
        return static_cast<int>(left * 100 / static_cast<unsigned __int128>(*full));
    }
    return std::nullopt;
}

// The battery flag: the charging state while the battery charges, since the
// report has a word for that state alone and none for a level combined with
// it; otherwise one level bit (high above 66 %, low below 33 %, critical below
// 5 %, none in between), or unknown when the level cannot be read.
std::uint8_t batteryFlag(const fs::path& supply) {
    if (readFirstLine(supply / "status") == "Charging") return kBatteryCharging;
    const auto percent = batteryPercent(supply);
    if (!percent) return kPowerStatusUnknown;
    if (*percent > 66) return kBatteryHigh;
    if (*percent < 5) return kBatteryCritical;
    if (*percent < 33) return kBatteryLow;
    return 0;
}

PowerStatus powerStatus(const fs::path& root) {
    PowerStatus status;
    std::error_code error;
    std::vector<fs::path> supplies;
    for (const auto& supply : fs::directory_iterator(under(root, "/sys/class/power_supply"), error)) {
        supplies.push_back(supply.path());
    }
    std::sort(supplies.begin(), supplies.end());
    bool batteryFound = false;
    for (const fs::path& supply : supplies) {
        const auto type = readFirstLine(supply / "type");
        // Batteries of mice and keyboards are the devices' own, not the system's.
        if (readFirstLine(supply / "scope") == "Device") continue;
        if (type == "Mains") {
            const bool online = readFirstLine(supply / "online") == "1";
            if (online || status.acLine == kPowerStatusUnknown) status.acLine = online ? 1 : 0;
        } else if (type == "Battery" && !batteryFound) {
            if (readFirstLine(supply / "present") == "0") continue;
            batteryFound = true;
            status.battery = batteryFlag(supply);
        }
    }
    return status;
}

std::string osReleaseName(const fs::path& root) {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        const auto content = readFile(under(root, file));
        if (!content) continue;
        std::map<std::string, std::string> values;
        std::istringstream lines(*content);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string value = trimmed(std::string_view(line).substr(equals + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            values[trimmed(std::string_view(line).substr(0, equals))] = value;
        }
        if (!values["PRETTY_NAME"].empty()) return values["PRETTY_NAME"];
        return trimmed(values["NAME"] + " " + values["VERSION"]);
    }
    return {};
}

// Major in the low byte, minor in the next, the third number in the upper
// half, as the report unpacks a system version word.
std::uint32_t kernelVersionWord(std::string_view release) {
    std::array<std::uint32_t, 3> numbers{};
    std::size_t at = 0;
    for (std::uint32_t& number : numbers) {
        if (at >= release.size() || !std::isdigit(static_cast<unsigned char>(release[at]))) break;
        while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at]))) {
            number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(release[at] - '0'), 0xFFFF);
            ++at;
        }
        if (at < release.size() && release[at] == '.') ++at;
        else break;
    }
    return (numbers[0] & 0xFF) | ((numbers[1] & 0xFF) << 8) | (std::min<std::uint32_t>(numbers[2], 0x7FFF) << 16);
}

std::vector<Board> boards(const fs::path& root) {
    const auto vendor = readFirstLine(under(root, "/sys/class/dmi/id/board_vendor"));
    const auto name = readFirstLine(under(root, "/sys/class/dmi/id/board_name"));
    if (!vendor && !name) return {};
    return {{vendor.value_or(""), name.value_or("")}};
}

}  // namespace

HostIdentity currentHostIdentity() {
    HostIdentity host;
    utsname names{};
    if (uname(&names) == 0) {
        host.nodeName = names.nodename;
        host.kernelName = names.sysname;
        host.kernelRelease = names.release;
        host.machine = names.machine;
    }
    const passwd* account = getpwuid(geteuid());
    if (account) host.loginName = account->pw_name;
    const char* home = std::getenv("HOME");
    if (home && *home) host.homeFolder = home;
    else if (account) host.homeFolder = account->pw_dir;
    const char* temp = std::getenv("TMPDIR");
    host.tempFolder = (temp && *temp) ? temp : "/tmp";
    host.processors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return host;
}

Environment currentEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        environment.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

std::vector<Drive> mountedDrives(const fs::path& root) {
    std::vector<Drive> drives;
    const auto mounts = readFile(under(root, "/proc/self/mounts"));
    if (!mounts) return drives;
    std::istringstream lines(*mounts);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string source, mountPoint, type;
        if (!(fields >> source >> mountPoint >> type)) continue;
        source = unescapeMountField(source);
        mountPoint = unescapeMountField(mountPoint);
        // A file bound over another file is no drive, and the kernel's own
        // interfaces are no drives either, whatever backs them.
        if (isUnderKernelInterface(mountPoint)) continue;
        std::error_code error;
        if (!fs::is_directory(under(root, mountPoint), error)) continue;
        const auto driveType = driveTypeOf(root, source, type);
        // A later mount on the same point hides the earlier one.
        std::erase_if(drives, [&](const Drive& drive) { return drive.root == mountPoint; });
        if (driveType) drives.push_back({mountPoint, *driveType});
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

std::optional<int> mouseButtonCount(const fs::path& root) {
    // Key codes of the mouse buttons, and the bits of one word of the
    // kernel's key bitmap, which it writes most significant word first.
    constexpr int kFirstMouseButton = 0x110;
    constexpr int kLastMouseButton = 0x117;
    constexpr int kBitsPerWord = static_cast<int>(sizeof(unsigned long) * 8);
    const auto devices = readFile(under(root, "/proc/bus/input/devices"));
    if (!devices) return std::nullopt;
    int most = 0;
    bool isMouse = false;
    std::istringstream lines(*devices);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("I:")) isMouse = false;
        if (line.starts_with("H: Handlers=")) {
            std::istringstream handlers(line.substr(12));
            for (std::string handler; handlers >> handler;) isMouse = isMouse || handler.starts_with("mouse");
        }
        if (!isMouse || !line.starts_with("B: KEY=")) continue;
        std::vector<std::string> words;
        std::istringstream bitmap(line.substr(7));
        for (std::string word; bitmap >> word;) words.push_back(word);
        int buttons = 0;
        for (int code = kFirstMouseButton; code <= kLastMouseButton; ++code) {
            const std::size_t fromEnd = static_cast<std::size_t>(code / kBitsPerWord);
            if (fromEnd >= words.size()) continue;
            try {
                const unsigned long long word = std::stoull(words[words.size() - 1 - fromEnd], nullptr, 16);
                if ((word >> (code % kBitsPerWord)) & 1) ++buttons;
            } catch (const std::exception&) {
            }
        }
        most = std::max(most, buttons);
    }
    return most;
}

std::string registryStyleValue(const fs::path& root, std::string_view path) {
    if (sameIgnoringCase(path, kProcessorNameKey)) {
        const CpuInfo cpu = firstProcessor(root);
        const std::string name = field(cpu, "model name");
        return name.empty() ? field(cpu, "Processor") : name;
    }
    return {};
}

SystemFacts linuxSystemFacts(const LinuxFactSources& sources) {
    SystemFacts facts;
    facts.environment = sources.environment;
    const CpuInfo cpu = firstProcessor(sources.root);
    const FallbackContext context{sources.root, sources.host, cpu};
    for (const EnvironmentSource& source : kEnvironmentSources) {
        if (valueOf(sources.environment, source.name)) continue;
        std::string value = source.value(context);
        if (!value.empty()) facts.environment.emplace_back(std::string(source.name), std::move(value));
    }
    // "C:" names the drive whose root is "C:\"; Linux has one root, "/".
    const auto systemDrive = valueOf(sources.environment, "SystemDrive");
    facts.systemDriveRoot = systemDrive ? *systemDrive + "\\" : "/";
    facts.drives = mountedDrives(sources.root);
    facts.versionWord = kernelVersionWord(sources.host.kernelRelease);
    facts.systemName = osReleaseName(sources.root);
    facts.boards = boards(sources.root);
    facts.processorName = registryStyleValue(sources.root, kProcessorNameKey);
    const PowerStatus power = powerStatus(sources.root);
    facts.acLineStatus = power.acLine;
    facts.batteryFlag = power.battery;
    return facts;
}

}  // namespace miravel::platform
