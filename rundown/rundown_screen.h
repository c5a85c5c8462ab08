#pragma once
#include <cstdint>

namespace vt::rundown {

// rundown's screen, through the BIOS video service and DOS printing.

// The active display page (INT 10h 0Fh).
uint8_t ActivePage();
// The whole 80x25 window cleared to attribute 07h (INT 10h 06h).
void ClearScreen();
// The cursor of a page (INT 10h 02h).
void SetCursor(uint8_t page, uint8_t row, uint8_t column);
// A "$"-terminated text of the data segment, at the cursor (DOS 09h).
void Print(const char* text);
// One of the five fills of a cycle: cleared, then Title 48 times from the top left.
void FillScreen();
// The box with the elapsed time on the active page.
void DrawBox();
// Prompt on the active page, over the box's middle line.
void ShowPrompt();

}  // namespace vt::rundown
