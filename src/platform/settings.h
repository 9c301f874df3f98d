#pragma once

#include <optional>
#include <string>

// The user's settings of the program: one INI file in the user's config
// folder, $XDG_CONFIG_HOME/Miravel/miravel.conf (~/.config/Miravel/miravel.conf
// by default), over the machine's /etc/xdg/Miravel/miravel.conf. The program
// only reads it; it writes no settings.
namespace miravel::platform {

inline constexpr const char* kSettingsOrganization = "Miravel";
inline constexpr const char* kSettingsApplication = "miravel";

class Settings {
public:
    virtual ~Settings() = default;
    // The text under a key ("group/key"); nothing when the key is absent or
    // holds a list. Settings are outside input: the caller checks the text.
    virtual std::optional<std::string> text(const std::string& key) const = 0;
};

// The settings file as Qt reads it (QSettings, native format, user scope with
// the system-wide file as fallback).
class UserSettings final : public Settings {
public:
    std::optional<std::string> text(const std::string& key) const override;
};

}  // namespace miravel::platform
