// Entry of a module's standalone program.
#include "framework/standalone.h"

extern "C" const vt::ModuleImage* vt_module_image();
int ModuleMain();

int main() { return vt::RunStandalone(*vt_module_image(), ModuleMain); }
