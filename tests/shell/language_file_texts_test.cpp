// The texts a language file gives on the host are the ones the machine's string objects
// give, in both languages; a file that is no language file is refused with the reason.
#include "shell/texts/language_file_texts.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/shell/language_test.h"

namespace vt {
namespace {

class LanguageFileTextsTest : public LanguageTest {
 protected:
  // Every string of modules 0 to 12 up to number 400 that either side has.
  void ExpectSameTexts(const char* file) {
    TearDown();
    Open(file);
    LanguageFileTexts host;
    std::string error;
    ASSERT_TRUE(host.Open(file, &error)) << error;
    int compared = 0;
    for (uint32_t module = 0; module <= 12; ++module)
      for (uint32_t n = 0; n < 400; ++n) {
        const uint32_t id = module << 16 | n;
        const std::string on_machine = strings_->Text(id);
        EXPECT_EQ(host.Text(id), on_machine) << module << ":" << n;
        compared += !on_machine.empty();
      }
    EXPECT_GT(compared, 200);
  }
};

TEST_F(LanguageFileTextsTest, TextsAreTheMachinesInBothLanguages) {
  ExpectSameTexts(VT_LANGUAGE_FILE);
  ExpectSameTexts(VT_LANGUAGE_FILE_DE);
}

TEST_F(LanguageFileTextsTest, AFileThatIsNoLanguageFileIsRefused) {
  const auto dir = std::filesystem::temp_directory_path() / ("vt-language-file-texts-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "VOXSTR.LNG") << "not a language file";
  std::ifstream built(VT_LANGUAGE_FILE, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
  bytes[bytes.size() / 2] ^= 0x55;  // a text changed under its checksum
  std::ofstream(dir / "CHANGED.LNG", std::ios::binary) << bytes;
  for (const char* name : {"VOXSTR.LNG", "CHANGED.LNG", "MISSING.LNG"}) {
    LanguageFileTexts texts;
    std::string error;
    EXPECT_FALSE(texts.Open((dir / name).string(), &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vt
