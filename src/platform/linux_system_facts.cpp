/*
 * Gathers the system report's facts from Linux's text interfaces by joining each absolute path
 * onto a root folder through under(), so the same readers work on a laid-out tree as well as on
 * the live system. Small readers (readFile, readFirstLine, readNumber) feed the parsers for
 * cpuinfo, mounts, power supplies, os-release and input devices. Each parser falls back to empty
 * text, nothing or zero when its file is missing or malformed. linuxSystemFacts takes the uname
 * and account figures and the environment as given, and reads only the files.
 */
#include "platform/linux_system_facts.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

// POSIX leaves this declaration to the program. It lists the "NAME=value" entries and ends with a
// null pointer.
extern char** environ;

namespace miravel::platform {
namespace {

namespace fs = std::filesystem;

// relative_path drops the leading slash. An absolute right operand of operator/ would replace root
// instead, so "/proc/cpuinfo" under "/tmp/t" would read the real file rather than
// "/tmp/t/proc/cpuinfo".
fs::path under(const fs::path& root, std::string_view absolute) { return root / fs::path(absolute).relative_path(); }

// An all-blank text returns the empty string before npos can reach substr. Otherwise the text is
// cut between its first and last non-blank characters.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Reads the whole file as bytes. The result is nothing when the file cannot be opened or the read
// fails partway, while an empty file gives the empty text.
std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

// find gives npos when there is no newline, and substr(0, npos) keeps everything, so a one-line
// file without a final newline still reads.
std::optional<std::string> readFirstLine(const fs::path& file) {
    auto content = readFile(file);
    if (!content) return std::nullopt;
    return trimmed(content->substr(0, content->find('\n')));
}

// The first processor's block of /proc/cpuinfo, field name to value.
using CpuInfo = std::map<std::string, std::string, std::less<>>;

// Collects "name : value" lines until the first blank line that follows at least one field. Blank
// lines before the first block are skipped, only the first processor's block is kept, and emplace
// keeps the first value of a repeated name.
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

// An absent field reads as the empty text, so missing cpuinfo lines leave the report's fields
// blank.
std::string field(const CpuInfo& cpu, std::string_view name) {
    const auto found = cpu.find(name);
    return found == cpu.end() ? std::string() : found->second;
}

// A host name with a dot gives everything after its first dot ("pc.lan" gives "lan") without
// reading resolv.conf. Only a name without a dot falls back to that file, where the first line
// whose first word is "domain" wins.
std::string dnsDomain(const fs::path& root, const HostIdentity& host) {
    const auto dot = host.nodeName.find('.');
    if (dot != std::string::npos) return host.nodeName.substr(dot + 1);
    const auto resolver = readFile(under(root, "/etc/resolv.conf"));
    if (!resolver) return {};
    std::istringstream lines(*resolver);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, domain;
        // Lines with fewer than two words fail the extraction and are passed over.
        if (words >> keyword >> domain && keyword == "domain") return domain;
    }
    return {};
}

// Undoes the octal escapes of /proc/self/mounts (a blank is "\040").
std::string unescapeMountField(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs a backslash followed by three octal digits within the text. "a\040b"
        // becomes "a b", while a backslash too near the end or followed by other characters is
        // kept as it is.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // The three digits are combined as base-8 places: 0, 4, 0 give (0 << 6) | (4 << 3) | 0
            // = 32, the blank.
            result += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

// These sets are matched exactly against the mount table's type field. A type found in none of
// them is judged by its source device in driveKindOf.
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
    // A name listed straight under /sys/block is a whole disk. Otherwise each disk folder is
    // searched for an entry of that name, where partitions appear ("sda1" under "sda"). A listing
    // error ends the search with nothing.
    std::error_code error;
    const fs::path blockFolder = under(root, "/sys/block");
    if (fs::exists(blockFolder / device, error)) return device;
    for (const auto& disk : fs::directory_iterator(blockFolder, error)) {
        if (fs::exists(disk.path() / device, error)) return disk.path().filename().string();
    }
    return std::nullopt;
}

// The type sets are checked before the source, so tmpfs is a RAM disk whatever it is mounted from.
// Sources outside /dev and squashfs images are no drives. After that, a node whose name starts
// with "sr" is optical, one whose disk reports removable as "1" is removable, and every other
// device is fixed, including one whose disk cannot be found.
std::optional<DriveKind> driveKindOf(const fs::path& root, const std::string& source, const std::string& type) {
    if (kRamFilesystems.contains(type)) return DriveKind::RamDisk;
    if (kNetworkFilesystems.contains(type)) return DriveKind::Network;
    if (kOpticalFilesystems.contains(type)) return DriveKind::Optical;
    if (kDevicelessDiskFilesystems.contains(type)) return DriveKind::Fixed;
    if (!source.starts_with("/dev/") || type == "squashfs") return std::nullopt;
    // /dev/disk/by-uuid/... and /dev/mapper/... are links to the device node.
    std::error_code error;
    fs::path device = under(root, source);
    if (fs::is_symlink(device, error)) device = fs::weakly_canonical(device, error);
    // Only the file name of the resolved node is used, because that is the name /sys/block lists
    // devices under.
    const std::string name = device.filename().string();
    if (name.starts_with("sr")) return DriveKind::Optical;
    const auto disk = diskOf(root, name);
    if (disk && readFirstLine(under(root, "/sys/block/" + *disk + "/removable")) == "1") return DriveKind::Removable;
    return DriveKind::Fixed;
}

bool isUnderKernelInterface(std::string_view mountPoint) {
    for (std::string_view folder : {"/proc", "/sys", "/dev"}) {
        // The character after the prefix must be a slash, so "/devices" or "/system" are not taken
        // for "/dev" or "/sys". The index is in range because starts_with and the failed equality
        // make mountPoint longer than folder.
        if (mountPoint == folder || (mountPoint.starts_with(folder) && mountPoint[folder.size()] == '/')) return true;
    }
    return false;
}

// The defaults, mains unknown and no battery, are what powerStatus reports when no supply can be
// read.
struct PowerStatus {
    MainsPower mains = MainsPower::Unknown;
    BatteryState battery = BatteryState::NoBattery;
};

// A whole number alone on the first line of a sysfs file; nothing for text,
// blanks inside or a number out of range.
std::optional<long long> readNumber(const fs::path& file) {
    // from_chars must consume the whole trimmed line: "42" gives 42, while "42 %" and "4 2" give
    // nothing. A value beyond long long fails with result_out_of_range and also gives nothing.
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
    // A readable capacity file decides alone, so a negative capacity gives nothing without trying
    // the other figures. Energy and then charge figures are tried only when capacity cannot be
    // read.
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

// Charging while the battery charges, whatever its level; otherwise its level,
// or unknown when the level cannot be read.
BatteryState batteryState(const fs::path& supply) {
    // Above 66 is High, below 5 is Critical, below 33 is Low, and 33 to 66 is Middle. So 66 is
    // Middle, 32 is Low and 4 is Critical.
    if (readFirstLine(supply / "status") == "Charging") return BatteryState::Charging;
    const auto percent = batteryPercent(supply);
    if (!percent) return BatteryState::Unknown;
    if (*percent > 66) return BatteryState::High;
    if (*percent < 5) return BatteryState::Critical;
    if (*percent < 33) return BatteryState::Low;
    return BatteryState::Middle;
}

PowerStatus powerStatus(const fs::path& root) {
    PowerStatus status;
    std::error_code error;
    std::vector<fs::path> supplies;
    // A listing error leaves supplies empty, which gives the default status.
    for (const auto& supply : fs::directory_iterator(under(root, "/sys/class/power_supply"), error)) {
        supplies.push_back(supply.path());
    }
    // Directory order is unspecified, so sorting the paths makes the first battery the same on
    // every run.
    std::sort(supplies.begin(), supplies.end());
    bool batteryFound = false;
    for (const fs::path& supply : supplies) {
        const auto type = readFirstLine(supply / "type");
        // Batteries of mice and keyboards are the devices' own, not the system's.
        if (readFirstLine(supply / "scope") == "Device") continue;
        if (type == "Mains") {
            const bool online = readFirstLine(supply / "online") == "1";
            // Any online mains supply wins. An offline one sets Offline only while nothing has
            // been seen, and Online, once set, stays.
            if (online || status.mains == MainsPower::Unknown) {
                status.mains = online ? MainsPower::Online : MainsPower::Offline;
            }
        } else if (type == "Battery" && !batteryFound) {
            // A battery whose present file reads "0" is skipped without being counted, so the next
            // one in name order is taken. A battery with no present file counts as present.
            if (readFirstLine(supply / "present") == "0") continue;
            batteryFound = true;
            status.battery = batteryState(supply);
        }
    }
    return status;
}

// The first of the two files that can be read is used alone, even when it names nothing. In that
// case " " trims to the empty text.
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
            // Matching quotes around a value are removed: NAME="Example OS" gives Example OS.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            // A later line with the same key replaces the earlier value.
            values[trimmed(std::string_view(line).substr(0, equals))] = value;
        }
        if (!values["PRETTY_NAME"].empty()) return values["PRETTY_NAME"];
        return trimmed(values["NAME"] + " " + values["VERSION"]);
    }
    return {};
}

// Reads up to three dot-separated numbers from the start of the release. "6.1.0-18-amd64" gives 6,
// 1, 0 and "5.15" gives 5, 15, 0, while text that does not start with a digit gives 0, 0, 0.
KernelVersion kernelVersion(std::string_view release) {
    std::array<unsigned, 3> numbers{};
    std::size_t at = 0;
    for (unsigned& number : numbers) {
        if (at >= release.size() || !std::isdigit(static_cast<unsigned char>(release[at]))) break;
        while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at]))) {
            // Each number stops at 65535, so a long run of digits cannot overflow: 65535 × 10 + 9
            // still fits an unsigned.
            number = std::min<unsigned>(number * 10 + static_cast<unsigned>(release[at] - '0'), 0xFFFF);
            ++at;
        }
        if (at < release.size() && release[at] == '.') ++at;
        else break;
    }
    return {numbers[0], numbers[1], numbers[2]};
}

// Gives one board at most, with either name possibly empty, and no board when both files are
// missing.
std::vector<Board> boards(const fs::path& root) {
    const auto vendor = readFirstLine(under(root, "/sys/class/dmi/id/board_vendor"));
    const auto name = readFirstLine(under(root, "/sys/class/dmi/id/board_name"));
    if (!vendor && !name) return {};
    return {{vendor.value_or(""), name.value_or("")}};
}

}  // namespace

// The uname fields stay empty when uname fails, and the account fields stay empty when there is no
// account entry. HOME wins over the account's folder only when it is set and not empty, and TMPDIR
// likewise over /tmp. sysconf's count is stored as it comes.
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
    // Only the first '=' splits an entry, so "A=b=c" gives A and "b=c". Entries without '=' are
    // skipped, and order and duplicates are kept as environ holds them.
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
        // Lines with fewer than three fields are skipped.
        if (!(fields >> source >> mountPoint >> type)) continue;
        source = unescapeMountField(source);
        mountPoint = unescapeMountField(mountPoint);
        // A file bound over another file is no drive, and the kernel's own
        // interfaces are no drives either, whatever backs them.
        if (isUnderKernelInterface(mountPoint)) continue;
        std::error_code error;
        // The mount point is looked up in the root tree, so a point that is missing there is
        // dropped as well.
        if (!fs::is_directory(under(root, mountPoint), error)) continue;
        const auto kind = driveKindOf(root, source, type);
        // A later mount on the same point hides the earlier one.
        std::erase_if(drives, [&](const Drive& drive) { return drive.mountPoint == mountPoint; });
        if (kind) drives.push_back({mountPoint, *kind});
    }
    // Mount points are compared as byte strings, so "/" sorts first.
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

// Walks the device list block by block: an "I:" line starts a device and clears the mouse flag,
// and a handler starting with "mouse" sets it. Within a block the Handlers line must come before
// the "B: KEY=" line, or that block's buttons are not counted. The largest count over all mice is
// returned.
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
            // Words are counted from the end because the most significant word comes first. With
            // 64-bit words, code 0x110 = 272 sits in word 272 / 64 = 4 from the end, at bit 272 %
            // 64 = 16. A shorter list leaves those codes uncounted.
            const auto fromEnd = static_cast<std::size_t>(code / kBitsPerWord);
            if (fromEnd >= words.size()) continue;
            const std::string& text = words[words.size() - 1 - fromEnd];
            unsigned long long word = 0;
            // Each word is hexadecimal without a prefix. A word that does not parse is skipped for
            // that code.
            if (std::from_chars(text.data(), text.data() + text.size(), word, 16).ec != std::errc()) continue;
            if ((word >> (code % kBitsPerWord)) & 1) ++buttons;
        }
        most = std::max(most, buttons);
    }
    return most;
}

// The environment and host figures are copied from sources rather than read again, and every file
// is read under sources.root. rootFolder is "/" whatever the root. The processor's name falls back
// to the "Processor" field when "model name" is missing or empty.
SystemFacts linuxSystemFacts(const LinuxFactSources& sources) {
    const HostIdentity& host = sources.host;
    SystemFacts facts;
    facts.environment = sources.environment;
    facts.hostName = host.nodeName;
    facts.domainName = dnsDomain(sources.root, host);
    facts.userName = host.loginName;
    facts.homeFolder = host.homeFolder;
    facts.tempFolder = host.tempFolder;
    facts.rootFolder = "/";
    facts.drives = mountedDrives(sources.root);
    facts.kernelName = host.kernelName;
    facts.kernelVersion = kernelVersion(host.kernelRelease);
    facts.distribution = osReleaseName(sources.root);
    facts.boards = boards(sources.root);
    const CpuInfo cpu = firstProcessor(sources.root);
    const std::string modelName = field(cpu, "model name");
    facts.processor.name = modelName.empty() ? field(cpu, "Processor") : modelName;
    facts.processor.architecture = host.machine;
    facts.processor.vendor = field(cpu, "vendor_id");
    facts.processor.family = field(cpu, "cpu family");
    facts.processor.model = field(cpu, "model");
    facts.processor.stepping = field(cpu, "stepping");
    facts.processor.online = host.processors;
    const PowerStatus power = powerStatus(sources.root);
    facts.mains = power.mains;
    facts.battery = power.battery;
    return facts;
}

}  // namespace miravel::platform
