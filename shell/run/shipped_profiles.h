#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/profile/machine_profile.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// A machine profile that ships with the suite: profiles/NAME.toml in the data directory.
struct ShippedProfile {
  std::string name;         // the file's name without .toml
  std::string path;
  std::string description;  // the first sentence of the file's opening comment
  std::optional<MachineProfile> profile;  // nullopt: the file cannot be read (error)
  std::string error;
};

// The profiles in `directory`, by name.
std::vector<ShippedProfile> ShippedProfiles(const std::string& directory);

// The profile file that `--machine` names: `asked` itself when it exists or is no plain
// name (letters, digits, '-', '_'), else the shipped profile of that name. Nullopt and
// *error (with the names there are) for a plain name that is neither.
std::optional<std::string> ProfilePath(const std::string& asked, const std::string& directory, std::string* error);

// The table `vantor profiles` prints: each profile's name and key facts.
std::string ProfilesTable(const std::vector<ShippedProfile>& profiles, const ShellTexts& texts);

}  // namespace vt
