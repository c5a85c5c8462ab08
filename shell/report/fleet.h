#pragma once
#include <optional>
#include <string>
#include <vector>

#include "shell/report/result_compare.h"
#include "shell/results/saved_results.h"
#include "shell/results/unit_conversion.h"

namespace vt {

// Result files of many hosts (a fleet run: one folder per host), compared host by host.

// The result files `paths` name: each file as it is, and the .json files below each
// folder (in name order, subfolders too); a folder that holds none is kept as it is.
std::vector<std::string> ResultFilePaths(const std::vector<std::string>& paths);

// The result files `paths` name (ResultFilePaths), read for a comparison: every text in
// them escaped for the terminal and cut to kLongestText characters. Throws with the
// reason when a file is not a sound result file or a folder holds none.
inline constexpr size_t kLongestText = 200;
std::vector<SavedResults> LoadComparedFiles(const std::vector<std::string>& paths, const ShellTexts& texts);

// A column name for each file: the host its metadata names (metadata.host.name), else
// the file's name, cut to kLongestHostName characters; a name taken already (by an
// earlier file, or as the name of any file's host) gets the first free "#2", "#3".
inline constexpr size_t kLongestHostName = 32;
std::vector<std::string> HostNames(const std::vector<SavedResults>& files);

// Whether the files name more than one host (a file that names none counts for none).
bool SeveralHosts(const std::vector<SavedResults>& files);

// `files` with the base host's file first; *error names the hosts there are when no
// file is of that host. An empty `base` keeps the first file.
std::optional<std::vector<SavedResults>> BaseFirst(std::vector<SavedResults> files, const std::string& base,
                                                   std::string* error);

// A mean of raw values in the item's plain unit (the raw value rounded, at most the
// largest a result item holds).
ReadableValue ReadableMean(const ComparedItem& item, double raw, const ShellTexts& texts);

// The geometric mean of a module's ratios of one file to the first (measured items that
// both files have); nullopt when there is none.
std::optional<double> ModuleRatio(const std::vector<const ComparedItem*>& items, size_t file);

// `vantor compare` of several hosts: one column per host with each item's mean on the
// row's SI scale, then the ratios to the first (base) host, one column per other host,
// with the legend of "*" and the notes (ComparisonNotes).
std::string FleetTable(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                       const std::vector<std::string>& hosts, const ShellTexts& texts);

}  // namespace vt
