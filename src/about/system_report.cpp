#include "about/system_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace miravel::about {
namespace {

using platform::DriveType;
using platform::SystemFacts;

struct VersionName {
    std::string_view versionText;
    std::string_view name;
};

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

struct ByteWord {
    std::uint8_t value;
    std::string_view word;
};

constexpr auto kAcLineWords = std::to_array<ByteWord>({
    {0, "Desconectado"},
    {1, "Conectado"},
    {255, "Desconocido"},
});

// Compared as whole values: a combination such as high and charging (9) has no word.
constexpr auto kBatteryWords = std::to_array<ByteWord>({
    {0, "Desconocido"},
    {platform::kBatteryHigh, "Alta"},
    {platform::kBatteryLow, "Baja"},
    {platform::kBatteryCritical, "Crítica"},
    {platform::kBatteryCharging, "Cargando"},
    {platform::kNoSystemBattery, "No posee Batería"},
    {255, "Desconocido"},
});

template <std::size_t N>
std::string lookUp(const std::array<VersionName, N>& table, std::string_view text) {
    for (const VersionName& row : table) {
        if (row.versionText == text) return std::string(row.name);
    }
    return {};
}

template <std::size_t N>
std::string lookUp(const std::array<ByteWord, N>& table, std::uint8_t value) {
    for (const ByteWord& row : table) {
        if (row.value == value) return std::string(row.word);
    }
    return {};
}

struct Version {
    std::int32_t major;
    std::int32_t minor;
    std::int32_t build;
    std::string text() const { return std::to_string(major) + "." + std::to_string(minor); }
};

Version unpackVersion(std::uint32_t versionWord) {
    const auto v = static_cast<std::int32_t>(versionWord);
    const auto low = static_cast<std::int16_t>(LoWord(v));
    return {LoByte(low), HiByte(low), HiWord(v)};
}

struct ReportInput {
    const SystemFacts& facts;
    const NumberSeparators& separators;
    std::string environment(std::string_view name) const { return environmentValue(facts.environment, name); }
};

using LineValue = std::string (*)(const ReportInput&);

struct ReportLine {
    std::string_view label;
    LineValue value;
};

// Every label is 22 characters but two, whose values bring their own blank.
constexpr std::array<ReportLine, kSystemReportLines> kReportLines{{
    {"Nombre de PC        : ", [](const ReportInput& in) { return in.environment("ComputerName"); }},
    {"Nombre Usuario      : ", [](const ReportInput& in) { return in.environment("UserName"); }},
    {"Usuario de Dominio  : ", [](const ReportInput& in) { return in.environment("UserDomain"); }},
    {"Ubicación           : ", [](const ReportInput& in) { return in.facts.countryName; }},
    {"Idioma              : ", [](const ReportInput& in) { return in.facts.languageName; }},
    {"Disco del Sistema   : ",
     [](const ReportInput& in) {
         return in.facts.systemDriveRoot.empty() ? std::string() : in.facts.systemDriveRoot + " ";
     }},
    {"Discos Removibles   : ", [](const ReportInput& in) { return driveList(in.facts.drives, DriveType::Removable); }},
    {"Discos Duros        : ", [](const ReportInput& in) { return driveList(in.facts.drives, DriveType::Fixed); }},
    {"Discos de Red       : ", [](const ReportInput& in) { return driveList(in.facts.drives, DriveType::Remote); }},
    {"Discos RAMS         : ", [](const ReportInput& in) { return driveList(in.facts.drives, DriveType::RamDisk); }},
    {"Cd-Roms             : ", [](const ReportInput& in) { return driveList(in.facts.drives, DriveType::CdRom); }},
    {"Botones en el Mouse :", [](const ReportInput& in) { return signedForm(in.facts.mouseButtons); }},
    {"Tarjeta de Sonido   : ",
     [](const ReportInput& in) { return std::string(in.facts.soundDevices > 0 ? "Si" : "No"); }},
    {"Resolución          :",
     [](const ReportInput& in) { return signedForm(in.facts.screenWidth) + " X" + signedForm(in.facts.screenHeight); }},
    {"Colores en pantalla : ",
     [](const ReportInput& in) {
         return colourCount(in.facts.bitsPerPixel, in.facts.colourPlanes, in.separators.thousands);
     }},
    {"Plataforma          : ", [](const ReportInput& in) { return in.environment("OS"); }},
    {"Sistema Operativo   : ",
     [](const ReportInput& in) {
         if (in.facts.systemName) return *in.facts.systemName;
         return systemNameForVersion(unpackVersion(in.facts.versionWord).text());
     }},
    {"Versión de Windows  : ", [](const ReportInput& in) { return unpackVersion(in.facts.versionWord).text(); }},
    {"Compilación         : ",
     [](const ReportInput& in) { return std::to_string(unpackVersion(in.facts.versionWord).build); }},
    {"Versión DirectX     : ",
     [](const ReportInput& in) { return GetDirectXVersion(in.facts.directXRegistryVersion); }},
    {"Placa Base          : ",
     [](const ReportInput& in) {
         if (in.facts.boards.empty()) return std::string();
         const platform::Board& last = in.facts.boards.back();
         return last.manufacturer + " " + last.product;
     }},
    {"Procesador          : ", [](const ReportInput& in) { return in.facts.processorName; }},
    {"Arq. del procesador : ", [](const ReportInput& in) { return in.environment("PROCESSOR_ARCHITECTURE"); }},
    {"Id. del procesador  : ", [](const ReportInput& in) { return in.environment("PROCESSOR_IDENTIFIER"); }},
    {"Nivel de Procesador : ", [](const ReportInput& in) { return in.environment("PROCESSOR_LEVEL"); }},
    {"Rev. del Procesador : ", [](const ReportInput& in) { return in.environment("PROCESSOR_REVISION"); }},
    {"Num. de Procesadores: ", [](const ReportInput& in) { return in.environment("NUMBER_OF_PROCESSORS"); }},
    {"Estado Energía (AC) : ", [](const ReportInput& in) { return acLineWord(in.facts.acLineStatus); }},
    {"Estado Batería      : ", [](const ReportInput& in) { return batteryWord(in.facts.batteryFlag); }},
    {"Carpeta Raíz        : ", [](const ReportInput& in) { return in.environment("SystemRoot"); }},
    {"Carpeta de Windows  : ", [](const ReportInput& in) { return in.environment("WinDir"); }},
    {"Arch. de Programas  : ", [](const ReportInput& in) { return in.environment("ProgramFiles"); }},
    {"Carpeta del Perfil  : ", [](const ReportInput& in) { return in.environment("UserProfile"); }},
    {"Carpeta Temporal    : ", [](const ReportInput& in) { return in.environment("Temp"); }},
    {"Carpeta TMP         : ", [](const ReportInput& in) { return in.environment("Tmp"); }},
    {"Rutas por Defecto   : ", [](const ReportInput& in) { return in.environment("Path"); }},
}};

static_assert(kReportLines.size() == kSystemReportLines);

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

std::int32_t LoWord(std::int32_t v) { return v & 65535; }
std::int32_t HiWord(std::int32_t v) { return (v / 65536) & 65535; }
std::int16_t LoByte(std::int16_t w) { return static_cast<std::int16_t>(w & 255); }
std::int16_t HiByte(std::int16_t w) { return static_cast<std::int16_t>((w / 256) & 255); }

std::string GetDirectXVersion(std::string_view registryVersion) { return lookUp(kDirectXNames, registryVersion); }
std::string systemNameForVersion(std::string_view versionText) { return lookUp(kSystemNames, versionText); }
std::string acLineWord(std::uint8_t acLineStatus) { return lookUp(kAcLineWords, acLineStatus); }
std::string batteryWord(std::uint8_t batteryFlag) { return lookUp(kBatteryWords, batteryFlag); }

std::string signedForm(std::int64_t number) {
    return number < 0 ? std::to_string(number) : " " + std::to_string(number);
}

std::string driveList(const std::vector<platform::Drive>& drives, platform::DriveType type) {
    std::string list;
    for (const platform::Drive& drive : drives) {
        if (drive.type == type) list += drive.root + " ";
    }
    return list;
}

std::string environmentValue(const platform::Environment& environment, std::string_view name) {
    for (const auto& [variable, value] : environment) {
        if (variable == name) return value;
    }
    for (const auto& [variable, value] : environment) {
        if (sameIgnoringCase(variable, name)) return value;
    }
    return {};
}

std::string colourCount(int bitsPerPixel, int planes, std::string_view thousandsSeparator) {
    const double count = std::pow(std::pow(2.0, bitsPerPixel), planes);
    // Powers of two print exactly; the format has no decimals, so a fraction
    // (negative bits) rounds away and a zero shows nothing, as "###" does.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", count);
    if (std::string_view(digits) == "0") return {};
    return groupThousands(digits, thousandsSeparator);
}

std::string systemReport(const platform::SystemFacts& facts, const NumberSeparators& separators) {
    const ReportInput input{facts, separators};
    std::string report;
    for (const ReportLine& line : kReportLines) {
        if (!report.empty()) report += "\r\n";
        report += line.label;
        report += line.value(input);
    }
    return report;
}

}  // namespace miravel::about
