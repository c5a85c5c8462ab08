#pragma once
// `vantor list` and `vantor info`: the modules' tests as their catalogues give them.
#include <string>
#include <vector>

#include "shell/run/shell.h"
#include "shell/texts/language_strings.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// Loads the modules a list or info asks about and says them; each call takes one
// word: a module ("ALUSET", also one that is not built) or a test id ("ALUSET007").
class TestListing {
 public:
  TestListing(Shell& shell, LanguageStrings& strings, const std::string& program_dir)
      : shell_(shell), strings_(strings), texts_(&strings), dir_(program_dir) {}

  // The module's tests, or the one test, one line each; "" and the reason in *error
  // when the word names nothing that is built.
  std::string List(const std::string& word, std::string* error);
  // What a test measures, its unit, its duration and what the machine needs; a module
  // word gives each of its tests.
  std::string Info(const std::string& word, std::string* error);

 private:
  struct Found {
    std::string group;
    std::vector<CatalogEntry> catalog;
    std::vector<const CatalogEntry*> tests;
  };
  bool Find(const std::string& word, Found* found, std::string* error);
  std::string Units(const std::vector<CatalogEntry>& catalog, const CatalogEntry& test);

  Shell& shell_;
  LanguageStrings& strings_;
  ShellTexts texts_;
  std::string dir_;
};

// Why `id` is no test of `group`: a result item names the test that reports it.
std::string UnknownTestText(const std::vector<CatalogEntry>& catalog, const std::string& id,
                            const std::string& group, const ShellTexts& texts);

}  // namespace vt
