#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/program.h"
#include "shell/run/shell_records.h"
#include "shell/texts/language_strings.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// The shell's texts from a built language file, on a machine of their own.
class LanguageTest : public ::testing::Test {
 protected:
  void Open(const char* file) {
    program_ = std::make_unique<rt::ProgramContext>(sizeof(ShellData), Machine::Create(MachineProfile{}));
    strings_ = std::make_unique<LanguageStrings>();
    ASSERT_TRUE(strings_->Open(file));
    texts_ = std::make_unique<ShellTexts>(strings_.get());
  }
  void SetUp() override { Open(VT_LANGUAGE_FILE); }
  void TearDown() override {
    texts_.reset();
    strings_.reset();
    program_.reset();
  }
  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<LanguageStrings> strings_;
  std::unique_ptr<ShellTexts> texts_;
};

}  // namespace vt
