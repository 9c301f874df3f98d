/*
 * Writes the system report from gathered platform facts. kReportLines pairs each label with a
 * function that reads the facts into that line's value, and systemReport walks the table in order,
 * appending label then value and separating lines with CR LF. Many values come from an environment
 * variable found by environmentValue (exact name first, then ignoring ASCII case), falling back to
 * a fact read on Linux through ReportInput::variableOr. Version texts and power states become
 * words through small constant tables searched front to back by lookUp, with the empty text when
 * nothing matches.
 */
#include "about/system_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "resources/texts.h"

namespace miravel::about {
namespace {

namespace label = texts::system_report::label;
namespace word = texts::system_report::word;

using platform::BatteryState;
using platform::DriveKind;
using platform::MainsPower;
using platform::SystemFacts;

struct VersionName {
    std::string_view versionText;
    std::string_view name;
};

// Keyed by the "major.minor" text versionText makes; the match is exact, so "4.00" or "6.01" find
// no row.
constexpr auto kSystemNames = std::to_array<VersionName>({
    {"4.0", "Windows 95 o Windows NT 4.0"},
    {"4.10", "Windows 98"},
    {"4.90", "Windows Me"},
    {"3.51", "Windows NT 3.51"},
    {"5.0", "Windows 2000"},
    {"5.1", "Windows XP"},
    {"5.2", "Windows 2003"},
    {"6.0", "Windows Vista"},
    {"6.1", "Windows 7"},
    {"6.2", "Windows 8"},
    {"6.3", "Windows 8.1"},
    {"10.0", "Windows 10"},
});

// clang-format off
constexpr auto kDirectXNames = std::to_array<VersionName>({
    {"4.02.0095", "1.0"},
    {"4.03.00.1096", "2.0"},
    {"4.04.0068", "3.0"},
    {"4.04.0069", "3.0"},
    {"4.05.00.0155", "5.0"},
    {"4.05.01.1600", "5.2"},
    {"4.05.01.1721", "5.2"},
    {"4.05.01.1998", "5.2"},
    {"4.06.00.0318", "6.0"},
    {"4.06.02.0436", "6.1"},
    {"4.06.03.0518", "6.1a"},
    {"4.07.00.0700", "7.0"},
    {"4.07.00.0716", "7.0a"},
    {"4.07.01.3000", "7.1"},
    {"4.08.00.0400", "8.0"},
    {"4.08.01.0881", "8.1"},
    {"4.08.01.0810", "8.1"},
    {"4.08.01.0901", "8.1"},
    {"4.08.02.0134", "8.2"},
    {"4.09.0000.0900", "9.0"},
    {"4.09.0000.0901", "9.0a"},
    {"4.09.0000.0902", "9.0b"},
    {"4.09.00.0903", "9.0c"},
    {"4.09.00.0904", "9.0c"},
    {"6.00.6000.16386", "10"},
    {"6.00.6001.18000", "10.1"},
    {"6.00.6002.18005", "10.1"},
    {"6.01.7000.7000", "11"},
    {"6.01.7600.16385", "11"},
    {"6.00.6002.18107", "11"},
    {"6.01.7601.17514", "11"},
    {"6.02.9200.16384", "11.1"},
    {"6.03.9600.16384", "11.2"},
    {"10.00.10240.16384", "12.0"},
});
// clang-format on

template <typename State>
struct StateWord {
    State state;
    std::string_view word;
};

// Searched by lookUp; a mains state missing from this table would show as the empty text.
constexpr auto kMainsWords = std::to_array<StateWord<MainsPower>>({
    {MainsPower::Offline, word::kDisconnected},
    {MainsPower::Online, word::kConnected},
    {MainsPower::Unknown, word::kUnknown},
});

// Charging has a word of its own, whatever the level; a level between low
// and high has none but "Desconocido".
constexpr auto kBatteryWords = std::to_array<StateWord<BatteryState>>({
    {BatteryState::Middle, word::kUnknown},
    {BatteryState::High, word::kHigh},
    {BatteryState::Low, word::kLow},
    {BatteryState::Critical, word::kCritical},
    {BatteryState::Charging, word::kCharging},
    {BatteryState::NoBattery, word::kNoBattery},
    {BatteryState::Unknown, word::kUnknown},
});

// Front-to-back search by exact text; the first matching row wins, so a repeated text never
// reaches a later row, and no match gives the empty text.
template <std::size_t N>
std::string lookUp(const std::array<VersionName, N>& table, std::string_view text) {
    for (const VersionName& row : table) {
        if (row.versionText == text) return std::string(row.name);
    }
    return {};
}

// The same search keyed by an enumerator, behind mainsPowerWord and batteryWord.
template <typename State, std::size_t N>
std::string lookUp(const std::array<StateWord<State>, N>& table, State state) {
    for (const StateWord<State>& row : table) {
        if (row.state == state) return std::string(row.word);
    }
    return {};
}

// Holds the facts and separators by reference; it is made inside one systemReport call, where both
// stay alive for every line function.
struct ReportInput {
    const SystemFacts& facts;
    const NumberSeparators& separators;
    // A variable of the name the report was first written for, when it is
    // set (even to nothing), else the Linux fact that stands for it.
    std::string variableOr(std::string_view name, const std::string& linuxFact) const {
        return environmentValue(facts.environment, name).value_or(linuxFact);
    }
    // With no fact to fall back on, an unset variable gives the empty text.
    std::string variable(std::string_view name) const { return variableOr(name, {}); }
};

std::string processorIdentifier(const platform::Processor& processor) {
    // An empty family, model, stepping or vendor leaves the whole identifier empty; an empty
    // architecture still yields text, starting with " Family".
    if (processor.family.empty() || processor.model.empty() || processor.stepping.empty() || processor.vendor.empty()) {
        return {};
    }
    return processor.architecture + " Family " + processor.family + " Model " + processor.model + " Stepping " +
           processor.stepping + ", " + processor.vendor;
}

// The leading decimal number of a figure ("10" of "10", 12 of "12abc"), or
// nothing when it starts with none or is beyond an int.
std::optional<int> leadingNumber(const std::string& figure) {
    int number = 0;
    // from_chars skips no leading blank and accepts a minus, so " 12" gives nothing and "-3" gives
    // -3, which processorRevision then rejects.
    if (std::from_chars(figure.data(), figure.data() + figure.size(), number).ec != std::errc()) return std::nullopt;
    return number;
}

// The model and stepping as two hexadecimal digits each: "9e0a".
std::string processorRevision(const platform::Processor& processor) {
    const auto model = leadingNumber(processor.model);
    const auto stepping = leadingNumber(processor.stepping);
    // The 0 to 255 bound keeps each part at two hex digits, so the text is four characters and
    // fits text[8] with its terminator; model 158, stepping 10 give "9e0a".
    if (!model || !stepping || *model < 0 || *model > 255 || *stepping < 0 || *stepping > 255) return {};
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x", *model, *stepping);
    return text;
}

std::string systemDrive(const ReportInput& in) {
    // "C:" names the drive whose root is "C:\".
    if (const auto drive = environmentValue(in.facts.environment, "SystemDrive")) return *drive + "\\ ";
    return in.facts.rootFolder.empty() ? std::string() : in.facts.rootFolder + " ";
}

using LineValue = std::string (*)(const ReportInput&);

// Holds a plain function pointer, which each captureless lambda in the table converts to, so the
// whole table can be constexpr.
struct ReportLine {
    std::string_view label;
    LineValue value;
};

// Every label is 22 characters but two, whose values bring their own blank.
// A line named after a variable shows it when it is set, whatever the case of
// its name; the variables with no Linux fact behind them show nothing unset.
constexpr std::array<ReportLine, kSystemReportLines> kReportLines{{
    {label::kComputerName, [](const ReportInput& in) { return in.variableOr("ComputerName", in.facts.hostName); }},
    {label::kUserName, [](const ReportInput& in) { return in.variableOr("UserName", in.facts.userName); }},
    {label::kUserDomain, [](const ReportInput& in) { return in.variableOr("UserDomain", in.facts.domainName); }},
    {label::kLocation, [](const ReportInput& in) { return in.facts.countryName; }},
    {label::kLanguage, [](const ReportInput& in) { return in.facts.languageName; }},
    {label::kSystemDrive, systemDrive},
    {label::kRemovableDrives, [](const ReportInput& in) { return driveList(in.facts.drives, DriveKind::Removable); }},
    {label::kHardDrives, [](const ReportInput& in) { return driveList(in.facts.drives, DriveKind::Fixed); }},
    {label::kNetworkDrives, [](const ReportInput& in) { return driveList(in.facts.drives, DriveKind::Network); }},
    {label::kRamDrives, [](const ReportInput& in) { return driveList(in.facts.drives, DriveKind::RamDisk); }},
    {label::kOpticalDrives, [](const ReportInput& in) { return driveList(in.facts.drives, DriveKind::Optical); }},
    {label::kMouseButtons, [](const ReportInput& in) { return signedForm(in.facts.mouseButtons); }},
    {label::kSoundCard,
     [](const ReportInput& in) { return std::string(in.facts.soundDevices > 0 ? word::kYes : word::kNo); }},
    {label::kResolution,
     [](const ReportInput& in) { return signedForm(in.facts.screenWidth) + " X" + signedForm(in.facts.screenHeight); }},
    {label::kScreenColours,
     [](const ReportInput& in) {
         // Only the thousands separator is passed: colour counts have no fraction to show.
         return colourCount(in.facts.bitsPerPixel, in.facts.colourPlanes, in.separators.thousands);
     }},
    {label::kPlatform, [](const ReportInput& in) { return in.variableOr("OS", in.facts.kernelName); }},
    {label::kOperatingSystem,
     [](const ReportInput& in) {
         // A gathered distribution name wins; otherwise the kernel version is named through
         // kSystemNames, so a kernel 5.15 gives "5.15", which no row holds, and the line stays
         // empty.
         if (in.facts.distribution) return *in.facts.distribution;
         return systemNameForVersion(versionText(in.facts.kernelVersion));
     }},
    {label::kSystemVersion, [](const ReportInput& in) { return versionText(in.facts.kernelVersion); }},
    {label::kBuild, [](const ReportInput& in) { return std::to_string(buildNumber(in.facts.kernelVersion)); }},
    // Linux records no DirectX version.
    {label::kDirectXVersion, [](const ReportInput&) { return std::string(); }},
    {label::kMotherboard,
     [](const ReportInput& in) {
         // Only the last board in the list is shown, as manufacturer, blank, product; an empty
         // list leaves the line empty.
         if (in.facts.boards.empty()) return std::string();
         const platform::Board& last = in.facts.boards.back();
         return last.manufacturer + " " + last.product;
     }},
    {label::kProcessor, [](const ReportInput& in) { return in.facts.processor.name; }},
    {label::kProcessorArchitecture,
     [](const ReportInput& in) { return in.variableOr("PROCESSOR_ARCHITECTURE", in.facts.processor.architecture); }},
    {label::kProcessorIdentifier,
     [](const ReportInput& in) {
         return in.variableOr("PROCESSOR_IDENTIFIER", processorIdentifier(in.facts.processor));
     }},
    {label::kProcessorLevel,
     [](const ReportInput& in) { return in.variableOr("PROCESSOR_LEVEL", in.facts.processor.family); }},
    {label::kProcessorRevision,
     [](const ReportInput& in) { return in.variableOr("PROCESSOR_REVISION", processorRevision(in.facts.processor)); }},
    {label::kProcessorCount,
     [](const ReportInput& in) {
         const int online = in.facts.processor.online;
         // An online count of zero or less shows nothing rather than "0".
         return in.variableOr("NUMBER_OF_PROCESSORS", online > 0 ? std::to_string(online) : std::string());
     }},
    {label::kMainsPower, [](const ReportInput& in) { return mainsPowerWord(in.facts.mains); }},
    {label::kBattery, [](const ReportInput& in) { return batteryWord(in.facts.battery); }},
    {label::kRootFolder, [](const ReportInput& in) { return in.variable("SystemRoot"); }},
    {label::kSystemFolder, [](const ReportInput& in) { return in.variable("WinDir"); }},
    {label::kProgramsFolder, [](const ReportInput& in) { return in.variable("ProgramFiles"); }},
    {label::kProfileFolder, [](const ReportInput& in) { return in.variableOr("UserProfile", in.facts.homeFolder); }},
    {label::kTempFolder, [](const ReportInput& in) { return in.variableOr("Temp", in.facts.tempFolder); }},
    {label::kTmpFolder, [](const ReportInput& in) { return in.variableOr("Tmp", in.facts.tempFolder); }},
    {label::kDefaultPaths, [](const ReportInput& in) { return in.variable("Path"); }},
}};

static_assert(kReportLines.size() == kSystemReportLines);

// Folds only A to Z, so every other byte, UTF-8 sequences included, must match exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The length check comes first so std::equal, which reads as many characters of b as there are
    // in a, never runs past b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

std::string directXName(std::string_view recordedVersion) { return lookUp(kDirectXNames, recordedVersion); }
std::string systemNameForVersion(std::string_view text) { return lookUp(kSystemNames, text); }
std::string mainsPowerWord(MainsPower mains) { return lookUp(kMainsWords, mains); }
std::string batteryWord(BatteryState battery) { return lookUp(kBatteryWords, battery); }

std::string signedForm(std::int64_t number) {
    // A non-negative number gets a blank where a minus would stand, so a 1920 by 1080 screen reads
    // " 1920 X 1080".
    return number < 0 ? std::to_string(number) : " " + std::to_string(number);
}

std::string driveList(const std::vector<platform::Drive>& drives, DriveKind kind) {
    std::string list;
    for (const platform::Drive& drive : drives) {
        // Each mount point keeps its trailing blank, the last included; no drive of the kind gives
        // the empty text.
        if (drive.kind == kind) list += drive.mountPoint + " ";
    }
    return list;
}

std::optional<std::string> environmentValue(const platform::Environment& environment, std::string_view name) {
    // Two passes: the exact name first, so when two variables differ only in case the exact one
    // wins; then the first, in environment order, equal ignoring ASCII case. A variable set to
    // nothing still counts as set.
    for (const auto& [variable, value] : environment) {
        if (variable == name) return value;
    }
    for (const auto& [variable, value] : environment) {
        if (sameIgnoringCase(variable, name)) return value;
    }
    return std::nullopt;
}

std::string versionText(const platform::KernelVersion& version) {
    // Each number keeps only its low byte: major 6, minor 1 give "6.1", and a major of 261 would
    // also read as 5.
    return std::to_string(version.major & 0xFF) + "." + std::to_string(version.minor & 0xFF);
}

// Patch numbers above 32767 are clamped: patch 40000 gives a build of 32767.
unsigned buildNumber(const platform::KernelVersion& version) { return std::min(version.patch, 0x7FFFu); }

std::string colourCount(int bitsPerPixel, int planes, std::string_view thousandsSeparator) {
    // Computed in double: 32 bits and 1 plane give 2^32 = 4294967296; an exponent too large
    // overflows to infinity, which printf writes as a word, not digits.
    const double count = std::pow(std::pow(2.0, bitsPerPixel), planes);
    // Powers of two print exactly; the format has no decimals, so a fraction
    // (negative bits) rounds away and a zero shows nothing, as "###" does.
    char digits[400];
    // 400 characters hold the 309 digits of the largest finite double and the terminator.
    std::snprintf(digits, sizeof digits, "%.0f", count);
    if (std::string_view(digits) == "0") return {};
    return groupThousands(digits, thousandsSeparator);
}

std::string systemReport(const platform::SystemFacts& facts, const NumberSeparators& separators) {
    const ReportInput input{facts, separators};
    std::string report;
    for (const ReportLine& line : kReportLines) {
        // The break is added before a line only once the report holds text, so none trails the
        // last line.
        if (!report.empty()) report += "\r\n";
        report += line.label;
        // Nothing is put between label and value, so the gap rests entirely on the labels and
        // values themselves.
        report += line.value(input);
    }
    return report;
}

}  // namespace miravel::about
