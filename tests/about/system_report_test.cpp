/*
 * Tests the 36-line report that systemReport builds from SystemFacts. A same-named environment
 * variable wins over the Linux fact for its line. Drives are grouped by kind, and the processor
 * identifier and revision are built from its figures. Helpers versionText, buildNumber,
 * colourCount and the name tables for systems, DirectX and power states are checked. linuxComputer
 * and windowsComputer build sample facts, lines splits a report on CRLF, and valueOf takes the
 * text after a label.
 */
#include "about/system_report.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace miravel::about {
namespace {

using platform::BatteryState;
using platform::Drive;
using platform::DriveKind;
using platform::MainsPower;
using platform::SystemFacts;

const NumberSeparators kPoint{".", ","};

// The piece after the last CRLF is always kept. A report without a final CRLF therefore yields its
// last line, while a trailing CRLF would add an empty element.
std::vector<std::string> lines(const std::string& report) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t at; (at = report.find("\r\n", start)) != std::string::npos; start = at + 2) {
        result.push_back(report.substr(start, at - start));
    }
    result.push_back(report.substr(start));
    return result;
}

// The environment is left empty, so every variable-backed line falls back to these facts.
SystemFacts linuxComputer() {
    SystemFacts facts;
    facts.hostName = "portatil";
    facts.domainName = "casa.example";
    facts.userName = "dorvane";
    facts.kernelName = "Linux";
    facts.homeFolder = "/home/dorvane";
    facts.tempFolder = "/tmp";
    facts.rootFolder = "/";
    facts.processor = {.name = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
                       .architecture = "x86_64",
                       .vendor = "GenuineIntel",
                       .family = "6",
                       .model = "158",
                       .stepping = "10",
                       .online = 4};
    return facts;
}

// A computer whose environment holds the variables of the system the report
// was first written for: each wins over the Linux fact of its line.
SystemFacts windowsComputer() {
    // Starting from the Linux facts means every line checked below shows the variable's value and
    // not the fact underneath it.
    SystemFacts facts = linuxComputer();
    facts.environment = {
        {"COMPUTERNAME", "ESCRITORIO"},
        {"USERNAME", "dorvane"},
        {"USERDOMAIN", "CASA"},
        {"SystemDrive", "C:"},
        {"OS", "Windows_NT"},
        {"PROCESSOR_ARCHITECTURE", "AMD64"},
        {"PROCESSOR_IDENTIFIER", "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel"},
        {"PROCESSOR_LEVEL", "6"},
        {"PROCESSOR_REVISION", "9e0a"},
        {"NUMBER_OF_PROCESSORS", "8"},
        {"SystemRoot", "C:\\WINDOWS"},
        {"windir", "C:\\WINDOWS"},
        {"ProgramFiles", "C:\\Program Files"},
        {"USERPROFILE", "C:\\Users\\dorvane"},
        {"TEMP", "C:\\Temp"},
        {"TMP", "C:\\Tmp"},
        {"Path", "C:\\WINDOWS\\system32;C:\\WINDOWS"},
    };
    facts.countryName = "España";
    facts.languageName = "español";
    facts.drives = {{"A:\\", DriveKind::Removable}, {"C:\\", DriveKind::Fixed},   {"D:\\", DriveKind::Fixed},
                    {"E:\\", DriveKind::Optical},   {"R:\\", DriveKind::RamDisk}, {"Z:\\", DriveKind::Network}};
    facts.mouseButtons = 3;
    facts.soundDevices = 1;
    facts.screenWidth = 1920;
    facts.screenHeight = 1080;
    facts.bitsPerPixel = 32;
    facts.colourPlanes = 1;
    // Version 6.1 is named "Windows 7" by the version table, and 7601 is the build.
    facts.kernelVersion = {6, 1, 7601};
    facts.boards = {{"ASUSTeK COMPUTER INC.", "P8H61-M LX3"}};
    facts.mains = MainsPower::Online;
    facts.battery = BatteryState::NoBattery;
    return facts;
}

TEST(SystemReport, ThirtySixLinesWithExactLabelsAndValues) {
    // 32 bits per pixel on one plane gives 2^32 colours, grouped with the comma of kPoint. The
    // system disk is the SystemDrive value with a backslash and a blank added.
    const std::string report = systemReport(windowsComputer(), kPoint);
    const std::vector<std::string> expected = {
        "Nombre de PC        : ESCRITORIO",
        "Nombre Usuario      : dorvane",
        "Usuario de Dominio  : CASA",
        "Ubicación           : España",
        "Idioma              : español",
        "Disco del Sistema   : C:\\ ",
        "Discos Removibles   : A:\\ ",
        "Discos Duros        : C:\\ D:\\ ",
        "Discos de Red       : Z:\\ ",
        "Discos RAMS         : R:\\ ",
        "Cd-Roms             : E:\\ ",
        "Botones en el Mouse : 3",
        "Tarjeta de Sonido   : Si",
        "Resolución          : 1920 X 1080",
        "Colores en pantalla : 4,294,967,296",
        "Plataforma          : Windows_NT",
        "Sistema Operativo   : Windows 7",
        "Versión de Windows  : 6.1",
        "Compilación         : 7601",
        "Versión DirectX     : ",  // Linux records no DirectX version
        "Placa Base          : ASUSTeK COMPUTER INC. P8H61-M LX3",
        "Procesador          : Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
        "Arq. del procesador : AMD64",
        "Id. del procesador  : Intel64 Family 6 Model 158 Stepping 10, GenuineIntel",
        "Nivel de Procesador : 6",
        "Rev. del Procesador : 9e0a",
        "Num. de Procesadores: 8",
        "Estado Energía (AC) : Conectado",
        "Estado Batería      : No posee Batería",
        "Carpeta Raíz        : C:\\WINDOWS",
        "Carpeta de Windows  : C:\\WINDOWS",
        "Arch. de Programas  : C:\\Program Files",
        "Carpeta del Perfil  : C:\\Users\\dorvane",
        "Carpeta Temporal    : C:\\Temp",
        "Carpeta TMP         : C:\\Tmp",
        "Rutas por Defecto   : C:\\WINDOWS\\system32;C:\\WINDOWS",
    };
    EXPECT_EQ(lines(report), expected);
    // The last line ends without CRLF.
    EXPECT_NE(report.substr(report.size() - 2), "\r\n");
}

TEST(SystemReport, LabelsAreTwentyTwoCharactersButTheTwoWhoseValuesBringABlank) {
    SystemFacts empty;
    // States the report has no word for show nothing.
    empty.mains = static_cast<MainsPower>(7);
    empty.battery = static_cast<BatteryState>(9);
    const std::vector<std::string> report = lines(systemReport(empty, kPoint));
    ASSERT_EQ(report.size(), 36u);
    for (std::size_t i = 0; i < report.size(); ++i) {
        std::string_view text = report[i];
        const std::size_t colon = text.find(':');
        ASSERT_NE(colon, std::string_view::npos);
        // Count characters, not bytes: the accented labels hold two-byte letters.
        std::size_t characters = 0;
        // UTF-8 continuation bytes have top bits 10, so counting the other bytes counts
        // characters.
        for (char c : text.substr(0, colon + 1)) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        const bool bringsBlank = i == 11 || i == 13;
        EXPECT_EQ(characters, 21u) << report[i];
        if (!bringsBlank) {
            EXPECT_EQ(text[colon + 1], ' ') << report[i];
        }
    }
    // With nothing known, every line but the number lines and the sound card
    // is its label alone.
    EXPECT_EQ(report[0], "Nombre de PC        : ");
    EXPECT_EQ(report[5], "Disco del Sistema   : ");
    EXPECT_EQ(report[11], "Botones en el Mouse : 0");
    EXPECT_EQ(report[12], "Tarjeta de Sonido   : No");
    EXPECT_EQ(report[13], "Resolución          : 0 X 0");
    // Zero bits per pixel gives 2^0 = 1 colour.
    EXPECT_EQ(report[14], "Colores en pantalla : 1");
    EXPECT_EQ(report[16], "Sistema Operativo   : ");
    EXPECT_EQ(report[17], "Versión de Windows  : 0.0");
    EXPECT_EQ(report[18], "Compilación         : 0");
    EXPECT_EQ(report[19], "Versión DirectX     : ");
    EXPECT_EQ(report[20], "Placa Base          : ");
    EXPECT_EQ(report[27], "Estado Energía (AC) : ");
    EXPECT_EQ(report[28], "Estado Batería      : ");
    EXPECT_EQ(report[35], "Rutas por Defecto   : ");
}

// With SystemDrive unset, the system disk is rootFolder followed by a blank. Drives here are mount
// points, and a path containing a space is kept whole.
TEST(SystemReport, LinuxComputerUsesMountPointsAndItsOwnSystemName) {
    SystemFacts facts;
    facts.environment = {{"PATH", "/usr/bin:/bin"}, {"TEMP", "/tmp"}};
    facts.rootFolder = "/";
    facts.drives = {
        {"/", DriveKind::Fixed},      {"/home", DriveKind::Fixed},      {"/media/usb stick", DriveKind::Removable},
        {"/run", DriveKind::RamDisk}, {"/mnt/nas", DriveKind::Network}, {"/media/cdrom", DriveKind::Optical}};
    facts.distribution = "Debian GNU/Linux 12 (bookworm)";
    facts.kernelVersion = {6, 1, 76};  // 6.1 would name "Windows 7" from the version table
    facts.boards = {{"", "B450M"}};
    // -1 through signedForm gives "-1", which sits against the colon.
    facts.mouseButtons = -1;
    const std::vector<std::string> report = lines(systemReport(facts, kPoint));
    EXPECT_EQ(report[5], "Disco del Sistema   : / ");
    EXPECT_EQ(report[6], "Discos Removibles   : /media/usb stick ");
    EXPECT_EQ(report[7], "Discos Duros        : / /home ");
    EXPECT_EQ(report[8], "Discos de Red       : /mnt/nas ");
    EXPECT_EQ(report[9], "Discos RAMS         : /run ");
    EXPECT_EQ(report[10], "Cd-Roms             : /media/cdrom ");
    EXPECT_EQ(report[11], "Botones en el Mouse :-1");
    EXPECT_EQ(report[16], "Sistema Operativo   : Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(report[17], "Versión de Windows  : 6.1");
    EXPECT_EQ(report[18], "Compilación         : 76");
    // The board maker and model are joined by one blank even when the maker is empty, so two
    // blanks follow the colon.
    EXPECT_EQ(report[20], "Placa Base          :  B450M");
    EXPECT_EQ(report[33], "Carpeta Temporal    : /tmp");
    // TMP is unset here and tempFolder is empty, while TEMP is set.
    EXPECT_EQ(report[34], "Carpeta TMP         : ");  // no temporary folder known: the label alone
    EXPECT_EQ(report[35], "Rutas por Defecto   : /usr/bin:/bin");
}

// Takes the text after the first ": ". Every line this is used on holds its label's colon followed
// by a blank.
std::string valueOf(const std::string& line) { return line.substr(line.find(": ") + 2); }

// A line named after a variable shows the Linux fact while no variable of
// that name is set, and the variable's value, even an empty one, once it is
// set under any case of its name.
TEST(SystemReport, VariablesWinOverTheLinuxFactsWhenSet) {
    // The line index, the variable as spelt in the row, and the value expected when no variable is
    // set.
    struct Row {
        std::size_t line;
        const char* variable;
        const char* linuxValue;
    };
    const Row rows[] = {
        {0, "ComputerName", "portatil"},
        {1, "UserName", "dorvane"},
        {2, "UserDomain", "casa.example"},
        {15, "OS", "Linux"},
        {22, "PROCESSOR_ARCHITECTURE", "x86_64"},
        {23, "PROCESSOR_IDENTIFIER", "x86_64 Family 6 Model 158 Stepping 10, GenuineIntel"},
        {24, "PROCESSOR_LEVEL", "6"},
        {25, "PROCESSOR_REVISION", "9e0a"},
        {26, "NUMBER_OF_PROCESSORS", "4"},
        {29, "SystemRoot", ""},
        {30, "WinDir", ""},
        {31, "ProgramFiles", ""},
        {32, "UserProfile", "/home/dorvane"},
        {33, "Temp", "/tmp"},
        {34, "Tmp", "/tmp"},
        {35, "Path", ""},
    };
    for (const Row& row : rows) {
        SystemFacts facts = linuxComputer();
        EXPECT_EQ(valueOf(lines(systemReport(facts, kPoint))[row.line]), row.linuxValue) << row.variable;
        std::string upper = row.variable;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // An upper-case spelling still matches, and the unrelated HOME entry is ignored.
        facts.environment = {{"HOME", "/elsewhere"}, {upper, "dado"}};
        EXPECT_EQ(valueOf(lines(systemReport(facts, kPoint))[row.line]), "dado") << row.variable;
        // The exact spelling wins over another case, even with an empty value, so "segundo" is
        // never shown.
        facts.environment = {{row.variable, ""}, {upper, "segundo"}};
        EXPECT_EQ(valueOf(lines(systemReport(facts, kPoint))[row.line]), "") << row.variable;
    }
    // The system drive's variable names a drive, whose root the line shows.
    SystemFacts facts = linuxComputer();
    EXPECT_EQ(lines(systemReport(facts, kPoint))[5], "Disco del Sistema   : / ");
    // The drive "C:" becomes its root "C:\\" on the line.
    facts.environment = {{"systemdrive", "C:"}};
    EXPECT_EQ(lines(systemReport(facts, kPoint))[5], "Disco del Sistema   : C:\\ ");
}

TEST(SystemReport, ProcessorIdentifierAndRevisionNeedEveryFigure) {
    struct Row {
        const char* architecture;
        const char* vendor;
        const char* family;
        const char* model;
        const char* stepping;
        const char* identifier;
        const char* revision;
    };
    // The identifier needs the architecture, family, model, stepping and vendor, and is empty if
    // any is missing. The revision is the model and stepping as two hex bytes, for example 158 and
    // 10 give "9e0a" and 8 and 2 give "0802". It is empty when either does not fit a byte (256,
    // 99999999999) or has no leading number ("r0p1"). The model "12abc" gives 0c from its leading
    // 12.
    const Row rows[] = {
        {"x86_64", "AuthenticAMD", "23", "8", "2", "x86_64 Family 23 Model 8 Stepping 2, AuthenticAMD", "0802"},
        {"x86_64", "", "6", "158", "10", "", "9e0a"},
        {"x86_64", "GenuineIntel", "6", "", "10", "", ""},
        {"x86_64", "GenuineIntel", "6", "256", "1", "x86_64 Family 6 Model 256 Stepping 1, GenuineIntel", ""},
        {"aarch64", "ARM", "8", "1", "r0p1", "aarch64 Family 8 Model 1 Stepping r0p1, ARM", ""},
        {"x86_64", "GenuineIntel", "6", "12abc", "99999999999",
         "x86_64 Family 6 Model 12abc Stepping 99999999999, GenuineIntel", ""},
        {"x86_64", "GenuineIntel", "6", "12abc", "3", "x86_64 Family 6 Model 12abc Stepping 3, GenuineIntel", "0c03"},
        {"", "", "", "", "", "", ""},
    };
    for (const Row& row : rows) {
        SystemFacts facts;
        facts.processor.architecture = row.architecture;
        facts.processor.vendor = row.vendor;
        facts.processor.family = row.family;
        facts.processor.model = row.model;
        facts.processor.stepping = row.stepping;
        const std::vector<std::string> report = lines(systemReport(facts, kPoint));
        EXPECT_EQ(valueOf(report[23]), row.identifier) << row.model << " " << row.stepping;
        EXPECT_EQ(valueOf(report[25]), row.revision) << row.model << " " << row.stepping;
    }
}

TEST(SystemReport, LastBoardListedIsShown) {
    SystemFacts facts;
    // With several boards, only the last one reaches the report.
    facts.boards = {{"Primera", "A1"}, {"Segunda", "B2"}};
    EXPECT_EQ(lines(systemReport(facts, kPoint))[20], "Placa Base          : Segunda B2");
}

TEST(EnvironmentValue, NamesMatchWithoutRegardToCaseExactSpellingFirst) {
    // An exact spelling is looked up first, so "TEMP" finds /t2 even though "temp" comes earlier.
    // Otherwise the first match ignoring case wins, so "Temp" finds /t1. A prefix such as "Pat"
    // does not match. A set but empty value gives "" rather than nullopt.
    const platform::Environment environment = {{"PATH", "/bin"}, {"temp", "/t1"}, {"TEMP", "/t2"}, {"EMPTY", ""}};
    EXPECT_EQ(environmentValue(environment, "Path"), "/bin");
    EXPECT_EQ(environmentValue(environment, "Temp"), "/t1");
    EXPECT_EQ(environmentValue(environment, "TEMP"), "/t2");
    EXPECT_EQ(environmentValue(environment, "Tmp"), std::nullopt);
    EXPECT_EQ(environmentValue(environment, "Pat"), std::nullopt);
    EXPECT_EQ(environmentValue(environment, "Empty"), "");
}

TEST(NumberForms, SignedAndPlain) {
    // signedForm puts a blank before zero and positive numbers and a minus before negative ones.
    EXPECT_EQ(signedForm(0), " 0");
    EXPECT_EQ(signedForm(3), " 3");
    EXPECT_EQ(signedForm(-7), "-7");
    SystemFacts facts;
    facts.kernelVersion = {4, 10, 1998};
    const std::vector<std::string> report = lines(systemReport(facts, kPoint));
    // The minor number prints in plain decimal, so 4.10 is "4.10", which the table names "Windows
    // 98", distinct from "4.1".
    EXPECT_EQ(report[16], "Sistema Operativo   : Windows 98");
    EXPECT_EQ(report[17], "Versión de Windows  : 4.10");
    EXPECT_EQ(report[18], "Compilación         : 1998");
}

TEST(ColourCount, PowersOfTwoGroupedWithTheUsersSeparator) {
    // The count is 2^(bits × planes) grouped in threes with the given separator, which may be
    // several bytes long. For example, 4 bits on 2 planes gives 2^8 = 256.
    EXPECT_EQ(colourCount(32, 1, ","), "4,294,967,296");
    EXPECT_EQ(colourCount(16, 1, "."), "65.536");
    EXPECT_EQ(colourCount(24, 1, "\u202f"), "16\u202f777\u202f216");
    EXPECT_EQ(colourCount(8, 1, ","), "256");
    EXPECT_EQ(colourCount(4, 2, ","), "256");
    EXPECT_EQ(colourCount(1, 1, ","), "2");
    EXPECT_EQ(colourCount(48, 1, ","), "281,474,976,710,656");
}

TEST(KernelVersion, ReadAsTheReportsVersionWordHoldsIt) {
    struct Row {
        platform::KernelVersion version;
        const char* text;
        unsigned build;
    };
    // Major and minor keep only their low byte, so 300 reads as 44 and 65535 as 255. Builds above
    // 32767 read as 32767.
    const Row rows[] = {
        {{6, 1, 76}, "6.1", 76},
        {{6, 1, 7601}, "6.1", 7601},
        // A byte each for the major and minor numbers, 15 bits for the build.
        {{300, 1, 70000}, "44.1", 32767},
        {{6, 255, 32767}, "6.255", 32767},
        {{65535, 65535, 65535}, "255.255", 32767},
        // A minor number of 128 or more is read as it is.
        {{6, 200, 0}, "6.200", 0},
        {{0, 0, 0}, "0.0", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(versionText(row.version), row.text) << row.text;
        EXPECT_EQ(buildNumber(row.version), row.build) << row.text;
    }
}

TEST(SystemNames, EveryRowOfTheVersionTable) {
    // The lookup matches the version text exactly, so unlisted texts such as "4.1" and "6.18" give
    // an empty name.
    const std::pair<const char*, const char*> rows[] = {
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
        {"4.1", ""},
        {"6.18", ""},
        {"", ""},
    };
    for (const auto& [text, name] : rows) EXPECT_EQ(systemNameForVersion(text), name) << text;
}

TEST(DirectXNames, EveryRowOfTheTableAndNearMisses) {
    // Only an exact match of the whole string names a version. An extra or missing digit, or a
    // leading blank, gives an empty name, while several build texts share one name.
    const std::pair<const char*, const char*> rows[] = {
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
        {"4.09.00.09040", ""},
        {"4.09.00.090", ""},
        {"", ""},
        {" 4.09.00.0904", ""},
    };
    for (const auto& [text, name] : rows) EXPECT_EQ(directXName(text), name) << text;
}

TEST(PowerWords, MainsAndBatteryStates) {
    const std::pair<MainsPower, const char*> mainsRows[] = {
        {MainsPower::Offline, "Desconectado"}, {MainsPower::Online, "Conectado"}, {MainsPower::Unknown, "Desconocido"}};
    for (const auto& [mains, word] : mainsRows) EXPECT_EQ(mainsPowerWord(mains), word) << word;
    // Middle and Unknown both read "Desconocido".
    const std::pair<BatteryState, const char*> batteryRows[] = {
        {BatteryState::Middle, "Desconocido"},
        {BatteryState::High, "Alta"},
        {BatteryState::Low, "Baja"},
        {BatteryState::Critical, "Crítica"},
        {BatteryState::Charging, "Cargando"},
        {BatteryState::NoBattery, "No posee Batería"},
        {BatteryState::Unknown, "Desconocido"},
    };
    for (const auto& [battery, word] : batteryRows) EXPECT_EQ(batteryWord(battery), word) << word;
}

}  // namespace
}  // namespace miravel::about
