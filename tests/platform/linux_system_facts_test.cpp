/*
 * Tests the Linux fact readers against a fake computer. Each test gets a fresh folder tree that
 * stands in for /proc, /sys and /etc, writes only the files its case needs, and passes the tree's
 * root to linuxSystemFacts, mountedDrives, readMemoryStatus or mouseButtonCount. The host identity
 * and the environment come from sources(), not from files, so a test changes them by editing the
 * returned LinuxFactSources. Several tests first check the empty or absent answer with no file,
 * then write the file. One test also passes the facts through about::systemReport and
 * about::batteryWord to check the words the report shows.
 */
#include "platform/linux_system_facts.h"
#include "about/system_report.h"
#include "platform/memory_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace miravel::platform {
namespace {

namespace fs = std::filesystem;

// A computer laid out under a temporary folder: /proc, /sys and /etc files.
class FakeComputer : public ::testing::Test {
protected:
    // The folder name joins the run's random seed with the test's name, so no two tests or runs
    // share a tree, and removing it first clears whatever an interrupted run left behind.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("miravel-facts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // Removes the whole tree, so no file written by one test is seen by the next.
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& file, const std::string& content) {
        // relative_path drops the leading slash. Joining an absolute path with / would replace
        // root_ and write into the real /proc or /etc.
        const fs::path path = root_ / fs::path(file).relative_path();
        fs::create_directories(path.parent_path());
        // Binary mode writes the content byte for byte. The temporary stream closes at the end of
        // the statement, so the file is complete before the next reader opens it.
        std::ofstream(path, std::ios::binary) << content;
    }
    // Creates only folders, for mount points and sys/block entries whose existence the readers
    // look for.
    void folder(const std::string& path) { fs::create_directories(root_ / fs::path(path).relative_path()); }

    // Bundles root_ as the file root, the given environment and a fixed host identity. Tests that
    // need another node name or kernel release edit the returned host instead of writing files.
    LinuxFactSources sources(Environment environment = {}) {
        HostIdentity host;
        host.nodeName = "portatil";
        host.kernelName = "Linux";
        host.kernelRelease = "6.1.76-1-amd64";
        host.machine = "x86_64";
        host.loginName = "dorvane";
        host.homeFolder = "/home/dorvane";
        host.tempFolder = "/tmp";
        // This count is what the facts report as processor.online.
        host.processors = 4;
        return {root_, std::move(environment), host};
    }

    fs::path root_;
};

// Two processor entries. The test expects the first entry's model name, so the second entry's
// "Another" must not replace it.
const char* kCpuInfo =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 158\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "stepping\t: 10\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Another\n";

TEST_F(FakeComputer, HostUserProcessorAndFoldersFromTheirLinuxSources) {
    write("/proc/cpuinfo", kCpuInfo);
    // The domain line supplies domainName. The comment, the search line and the nameserver line do
    // not.
    write("/etc/resolv.conf", "# resolver\nsearch lan\ndomain casa.example\nnameserver 127.0.0.53\n");
    // Temp is set in the environment, yet facts.tempFolder below stays /tmp from the host. The
    // environment value shows up only in the report's temporary folder line.
    const SystemFacts facts = linuxSystemFacts(sources({{"PATH", "/usr/bin"}, {"Temp", "/var/tmp"}}));
    EXPECT_EQ(facts.hostName, "portatil");
    EXPECT_EQ(facts.userName, "dorvane");
    EXPECT_EQ(facts.domainName, "casa.example");
    EXPECT_EQ(facts.kernelName, "Linux");
    EXPECT_EQ(facts.homeFolder, "/home/dorvane");
    EXPECT_EQ(facts.tempFolder, "/tmp");
    EXPECT_EQ(facts.rootFolder, "/");
    EXPECT_EQ(facts.processor.name, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(facts.processor.architecture, "x86_64");
    EXPECT_EQ(facts.processor.vendor, "GenuineIntel");
    EXPECT_EQ(facts.processor.family, "6");
    EXPECT_EQ(facts.processor.model, "158");
    EXPECT_EQ(facts.processor.stepping, "10");
    EXPECT_EQ(facts.processor.online, 4);
    // The environment is kept as it is, for the report's variables.
    const Environment expected = {{"PATH", "/usr/bin"}, {"Temp", "/var/tmp"}};
    EXPECT_EQ(facts.environment, expected);
    // The report's lines from these facts: a set variable wins, an unset one
    // shows the Linux fact, one without a Linux fact shows nothing.
    const std::string report = about::systemReport(facts, {});
    // Each report line ends in CRLF. 9e0a matches model 158 (0x9e) and stepping 10 (0x0a) written
    // in hex. Carpeta TMP shows the host's /tmp because the environment sets no TMP.
    for (const char* line :
         {"Nombre de PC        : portatil\r\n", "Usuario de Dominio  : casa.example\r\n",
          "Id. del procesador  : x86_64 Family 6 Model 158 Stepping 10, GenuineIntel\r\n",
          "Rev. del Procesador : 9e0a\r\n", "Num. de Procesadores: 4\r\n", "Carpeta Temporal    : /var/tmp\r\n",
          "Carpeta TMP         : /tmp\r\n", "Carpeta Raíz        : \r\n", "Disco del Sistema   : / \r\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }
    // The last line, the PATH value, carries no trailing CRLF.
    EXPECT_TRUE(report.ends_with("Rutas por Defecto   : /usr/bin"));
}

// Neither tree has a resolv.conf, so the dotted node name is the only domain source: everything
// after the first dot, "oficina.example".
TEST_F(FakeComputer, DnsDomainFromTheHostNameFirstAndNothingWithoutASource) {
    LinuxFactSources withDot = sources();
    withDot.host.nodeName = "pc.oficina.example";
    EXPECT_EQ(linuxSystemFacts(withDot).domainName, "oficina.example");
    // With the plain node name and no files at all, the domain and the processor's name and vendor
    // all stay empty instead of failing.
    const SystemFacts facts = linuxSystemFacts(sources());
    EXPECT_EQ(facts.domainName, "");
    EXPECT_EQ(facts.processor.name, "");
    EXPECT_EQ(facts.processor.vendor, "");
}

TEST_F(FakeComputer, ProcessorNameFromModelNameElseTheArmProcessorLine) {
    struct Row {
        const char* cpuInfo;
        const char* name;
    };
    // The ARM "Processor" line (capital P) names the processor only when no "model name" line
    // exists, whichever comes first in the file. A file with only the lowercase index line gives
    // no name.
    const Row rows[] = {
        {kCpuInfo, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        {"Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\nBogoMIPS\t: 38.40\n",
         "ARMv7 Processor rev 4 (v7l)"},
        {"processor\t: 0\nmodel name\t: ARMv8 Cortex-A72\nProcessor\t: other\n", "ARMv8 Cortex-A72"},
        {"processor\t: 0\n", ""},
    };
    for (const Row& row : rows) {
        // Each row overwrites /proc/cpuinfo, so no row sees an earlier row's lines.
        write("/proc/cpuinfo", row.cpuInfo);
        EXPECT_EQ(linuxSystemFacts(sources()).processor.name, row.name) << row.cpuInfo;
    }
}

TEST_F(FakeComputer, VersionFromTheKernelAndNameFromOsRelease) {
    // PRETTY_NAME is taken as the distribution even though NAME comes first in the file.
    write("/etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    const SystemFacts facts = linuxSystemFacts(sources());
    EXPECT_EQ(facts.kernelVersion.major, 6u);
    EXPECT_EQ(facts.kernelVersion.minor, 1u);
    EXPECT_EQ(facts.kernelVersion.patch, 76u);
    EXPECT_EQ(facts.distribution, "Debian GNU/Linux 12 (bookworm)");

    LinuxFactSources other = sources();
    // Only the leading dotted numbers count: "5.15.0-91-generic" gives 5, 15 and 0, and the "-91"
    // after the dash is not a patch level.
    other.host.kernelRelease = "5.15.0-91-generic";
    // With /etc/os-release gone, the reader falls back to /usr/lib/os-release.
    fs::remove(root_ / "etc/os-release");
    // Without PRETTY_NAME, the distribution is NAME and VERSION joined by one space, with the
    // single quotes around VERSION removed.
    write("/usr/lib/os-release", "NAME=Ubuntu\nVERSION='22.04.3 LTS (Jammy Jellyfish)'\n");
    const SystemFacts ubuntu = linuxSystemFacts(other);
    EXPECT_EQ(ubuntu.kernelVersion.major, 5u);
    EXPECT_EQ(ubuntu.kernelVersion.minor, 15u);
    EXPECT_EQ(ubuntu.kernelVersion.patch, 0u);
    EXPECT_EQ(ubuntu.distribution, "Ubuntu 22.04.3 LTS (Jammy Jellyfish)");

    // Without either file the line stays empty: no name from the version table.
    fs::remove(root_ / "usr/lib/os-release");
    EXPECT_EQ(linuxSystemFacts(other).distribution, "");

    // Each number saturates at 65535; the release's other parts are not numbers.
    other.host.kernelRelease = "7.99999.3x";
    // Worked example: 99999 is above 65535, so the minor number reads 65535. "3x" reads 3 and
    // ignores the trailing letter.
    const KernelVersion huge = linuxSystemFacts(other).kernelVersion;
    EXPECT_EQ(huge.major, 7u);
    EXPECT_EQ(huge.minor, 65535u);
    EXPECT_EQ(huge.patch, 3u);
}

TEST_F(FakeComputer, DrivesByKindSortedWithPseudoFilesystemsAndFilesLeftOut) {
    // The octal escape \040 is how /proc/mounts writes a space, so the mount point below must read
    // "USB KEY". /mnt/nas and /sys/fs/cgroup are each mounted twice.
    write("/proc/self/mounts",
          "proc /proc proc rw 0 0\n"
          "sysfs /sys sysfs rw 0 0\n"
          "devtmpfs /dev devtmpfs rw 0 0\n"
          "/dev/nvme0n1p2 / ext4 rw 0 0\n"
          "tmpfs /run tmpfs rw 0 0\n"
          "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
          "/dev/sdb1 /media/dorvane/USB\\040KEY vfat rw 0 0\n"
          "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
          "nas:/export /mnt/nas nfs4 rw 0 0\n"
          "//srv/share /mnt/share cifs rw 0 0\n"
          "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
          "/dev/nvme0n1p2 /etc/hosts ext4 rw 0 0\n"
          "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
          "tmpfs /mnt/nas tmpfs rw 0 0\n"
          "tmpfs /dev/shm tmpfs rw 0 0\n"
          "tmpfs /sys/fs/cgroup tmpfs rw 0 0\n");
    // Mount points exist as folders in the fake root, and so do the partition folders under
    // sys/block, which tie nvme0n1p2, nvme0n1p1 and sdb1 to their disks.
    for (const char* path : {"/proc", "/sys/fs/cgroup", "/dev", "/run", "/boot/efi", "/media/dorvane/USB KEY",
                             "/media/cdrom", "/mnt/nas", "/mnt/share", "/dev/shm", "/snap/core/1",
                             "/sys/block/nvme0n1/nvme0n1p2", "/sys/block/nvme0n1/nvme0n1p1", "/sys/block/sdb/sdb1"}) {
        folder(path);
    }
    // /etc/hosts is a file, not a folder, so its ext4 mount is left out of the drives.
    write("/etc/hosts", "127.0.0.1 localhost\n");
    // The disk's removable flag splits Fixed (nvme0n1, flag 0) from Removable (sdb, flag 1).
    write("/sys/block/nvme0n1/removable", "0\n");
    write("/sys/block/sdb/removable", "1\n");
    // Sorted by mount point. proc, sysfs, devtmpfs, cgroup2, squashfs, /dev/shm, /sys/fs/cgroup
    // and the /etc/hosts file are not listed. The tmpfs /run counts as a RAM disk.
    const std::vector<Drive> expected = {
        {"/", DriveKind::Fixed},
        {"/boot/efi", DriveKind::Fixed},
        {"/media/cdrom", DriveKind::Optical},
        {"/media/dorvane/USB KEY", DriveKind::Removable},
        {"/mnt/nas", DriveKind::RamDisk},  // the later mount hides the share
        {"/mnt/share", DriveKind::Network},
        {"/run", DriveKind::RamDisk},
    };
    const std::vector<Drive> drives = mountedDrives(root_);
    ASSERT_EQ(drives.size(), expected.size());
    for (std::size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(drives[i].kind, expected[i].kind) << drives[i].mountPoint;
    }
}

TEST_F(FakeComputer, BoardFromDmiAndNoneWithoutIt) {
    // A fresh tree has no DMI files, so no board is reported at all, not one with empty names.
    EXPECT_TRUE(linuxSystemFacts(sources()).boards.empty());
    write("/sys/class/dmi/id/board_vendor", "ASUSTeK COMPUTER INC.\n");
    write("/sys/class/dmi/id/board_name", "PRIME B450M-A\n");
    const SystemFacts facts = linuxSystemFacts(sources());
    // The trailing newlines of the sysfs files are trimmed from the names below.
    ASSERT_EQ(facts.boards.size(), 1u);
    EXPECT_EQ(facts.boards[0].manufacturer, "ASUSTeK COMPUTER INC.");
    EXPECT_EQ(facts.boards[0].product, "PRIME B450M-A");
}

// One power-supply layout: files under sys/class/power_supply, named "supply/attribute", and the
// mains state and battery word the report should show for it.
struct PowerCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    MainsPower mains;
    std::string batteryWord;  // as the report shows the battery's state
};

// Worked levels: capacity 20 reads Baja, and 4 reads Crítica. Energy 10 of 40 is 25 percent and
// reads Baja. Charge 3,900,000 of 4,000,000 is 97.5 percent and reads Alta. When capacity does not
// parse, energy 1 of 100 gives Crítica.
TEST_F(FakeComputer, PowerSuppliesGiveTheReportsWords) {
    // The largest signed 64-bit value, used to check that the level ratio does not overflow.
    const std::string kLargest = "9223372036854775807";
    // clang-format off
    const PowerCase cases[] = {
        {"desktop without supplies", {}, MainsPower::Unknown, "No posee Batería"},
        {"plugged, high, full",
         {{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/type", "Battery"}, {"BAT0/capacity", "100"},
          {"BAT0/status", "Full"}},
         MainsPower::Online, "Alta"},
        {"unplugged, low",
         {{"AC/type", "Mains"}, {"AC/online", "0"}, {"BAT0/type", "Battery"}, {"BAT0/capacity", "20"},
          {"BAT0/status", "Discharging"}},
         MainsPower::Offline, "Baja"},
        {"critical", {{"BAT0/type", "Battery"}, {"BAT0/capacity", "4"}}, MainsPower::Unknown, "Crítica"},
        // No word for a level between low and high but "Desconocido".
        {"middle, neither high nor low", {{"BAT0/type", "Battery"}, {"BAT0/capacity", "50"}}, MainsPower::Unknown,
         "Desconocido"},
        // Charging is reported alone whatever the level: the words know no
        // combination of a level with charging.
        {"middle and charging",
         {{"BAT0/type", "Battery"}, {"BAT0/capacity", "50"}, {"BAT0/status", "Charging"}},
         MainsPower::Unknown, "Cargando"},
        {"plugged, high and charging",
         {{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/type", "Battery"}, {"BAT0/capacity", "80"},
          {"BAT0/status", "Charging"}},
         MainsPower::Online, "Cargando"},
        {"low and charging",
         {{"BAT0/type", "Battery"}, {"BAT0/capacity", "3"}, {"BAT0/status", "Charging"}},
         MainsPower::Unknown, "Cargando"},
        {"plugged but not charging",
         {{"BAT0/type", "Battery"}, {"BAT0/capacity", "80"}, {"BAT0/status", "Not charging"}},
         MainsPower::Unknown, "Alta"},
        {"energy figures",
         {{"BAT1/type", "Battery"}, {"BAT1/energy_now", "10"}, {"BAT1/energy_full", "40"}},
         MainsPower::Unknown, "Baja"},
        {"charge figures",
         {{"BAT1/type", "Battery"}, {"BAT1/charge_now", "3900000"}, {"BAT1/charge_full", "4000000"}},
         MainsPower::Unknown, "Alta"},
        // Absurd figures neither overflow nor read as a level they are not.
        {"largest energy now", {{"BAT0/type", "Battery"}, {"BAT0/energy_now", kLargest}, {"BAT0/energy_full", "100"}},
         MainsPower::Unknown, "Alta"},
        {"largest energy full",
         {{"BAT0/type", "Battery"}, {"BAT0/energy_now", kLargest}, {"BAT0/energy_full", kLargest}},
         MainsPower::Unknown, "Alta"},
        {"energy beyond 64 bits",
         {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "99999999999999999999"}, {"BAT0/energy_full", "100"}},
         MainsPower::Unknown, "Desconocido"},
        {"negative energy", {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "-5"}, {"BAT0/energy_full", "100"}},
         MainsPower::Unknown, "Desconocido"},
        {"zero full", {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "5"}, {"BAT0/energy_full", "0"}},
         MainsPower::Unknown, "Desconocido"},
        {"capacity above 100", {{"BAT0/type", "Battery"}, {"BAT0/capacity", "101"}}, MainsPower::Unknown, "Alta"},
        {"capacity not a number falls back to energy",
         {{"BAT0/type", "Battery"}, {"BAT0/capacity", "12abc"}, {"BAT0/energy_now", "1"}, {"BAT0/energy_full", "100"}},
         MainsPower::Unknown, "Crítica"},
        {"no figures", {{"BAT0/type", "Battery"}}, MainsPower::Unknown, "Desconocido"},
        {"a mouse's battery is not the system's",
         {{"hid-mouse/type", "Battery"}, {"hid-mouse/scope", "Device"}, {"hid-mouse/capacity", "90"}},
         MainsPower::Unknown, "No posee Batería"},
        {"removed battery",
         {{"BAT0/type", "Battery"}, {"BAT0/present", "0"}, {"BAT0/capacity", "0"}},
         MainsPower::Unknown, "No posee Batería"},
    };
    // clang-format on
    for (const PowerCase& power : cases) {
        // Each case starts from no power supplies, so no supply from an earlier case leaks into
        // it.
        fs::remove_all(root_ / "sys/class/power_supply");
        // Each value gets a trailing newline, as sysfs attribute files have.
        for (const auto& [file, content] : power.files) write("/sys/class/power_supply/" + file, content + "\n");
        const SystemFacts facts = linuxSystemFacts(sources());
        EXPECT_EQ(facts.mains, power.mains) << power.name;
        // The battery facts are turned into the report's word, so a case checks the words users
        // see, not the raw level.
        EXPECT_EQ(about::batteryWord(facts.battery), power.batteryWord) << power.name;
    }
}

TEST_F(FakeComputer, MemoryStatusFromMeminfoInBytes) {
    // Without /proc/meminfo, the total is 0 rather than an error.
    EXPECT_EQ(readMemoryStatus(root_).totalPhysical, 0u);
    // MemFree is present but is not what availablePhysical reports. MemAvailable is.
    write("/proc/meminfo", "MemTotal:       16303048 kB\nMemFree:         1000000 kB\nMemAvailable:    8283352 kB\n");
    const MemoryStatus status = readMemoryStatus(root_);
    // meminfo figures are in kB and are reported in bytes: 16303048 kB × 1024.
    EXPECT_EQ(status.totalPhysical, 16303048ull * 1024);
    EXPECT_EQ(status.availablePhysical, 8283352ull * 1024);
}

// The boot clock adds whole milliseconds from seconds and nanoseconds in 64 bits. Leftover
// nanoseconds are dropped, so 999,999 ns gives 0 ms.
TEST(BootClock, WholeMillisecondsWithoutA32BitCut) {
    struct Row {
        std::int64_t seconds;
        std::int64_t nanoseconds;
        std::uint64_t milliseconds;
    };
    // Worked example: 2,147,483 s plus 648,000,000 ns is 2,147,483,648 ms, one past the largest
    // 32-bit signed value, so a 32-bit cut would show up here.
    const Row rows[] = {
        {0, 999'999, 0},
        {2'147'483, 648'000'000, 2'147'483'648},  // 2^31 ms
        {4'320'000, 999'999'999, 4'320'000'999},  // 50 days
        {34'560'000, 0, 34'560'000'000},          // 400 days
    };
    for (const Row& row : rows) {
        EXPECT_EQ(bootClockMilliseconds(row.seconds, row.nanoseconds), row.milliseconds) << row.seconds;
    }
}

TEST_F(FakeComputer, MouseButtonsFromTheKernelsInputDevices) {
    // A missing devices file gives no count at all, while an empty file gives 0. Callers can tell
    // "unknown" from "no mouse".
    EXPECT_EQ(mouseButtonCount(root_), std::nullopt);
    write("/proc/bus/input/devices", "");
    EXPECT_EQ(mouseButtonCount(root_), 0);
    write("/proc/bus/input/devices",
          "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
          "N: Name=\"AT Translated Set 2 keyboard\"\n"
          "H: Handlers=sysrq kbd event0 leds\n"
          "B: KEY=402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe\n"
          "\n"
          "I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
          "N: Name=\"USB Optical Mouse\"\n"
          "H: Handlers=mouse0 event3 \n"
          "B: EV=17\n"
          "B: KEY=70000 0 0 0 0\n"
          "B: REL=903\n"
          "\n"
          "I: Bus=0018 Vendor=06cb Product=7e7e Version=0100\n"
          "N: Name=\"Touchpad\"\n"
          "H: Handlers=event5 mouse1 \n"
          "B: KEY=e520 10000 0 0 0 0\n");
    EXPECT_EQ(mouseButtonCount(root_), 3);  // the keyboard's keys and the touchpad's tools are no mouse buttons
    // The whole file is replaced: a single device with no name line is enough to be counted, and
    // only its buttons count now.
    write("/proc/bus/input/devices", "I: Bus=0003\nH: Handlers=mouse2 event7\nB: KEY=ff0000 0 0 0 0\n");
    EXPECT_EQ(mouseButtonCount(root_), 8);
}

}  // namespace
}  // namespace miravel::platform
