// Driver modules that the library loads at run time.  A module is taken only
// from the folder that holds the library itself, by its absolute path: never
// through the system's search path, which could offer any file of that name.
// Internal.
#pragma once

#include <string>

struct KxModule;

// The file name of the module `stem` on this system ("kxsimusb" becomes
// libkxsimusb.so or kxsimusb.dll).
std::string KxModuleFileName(const char* stem);

// Loads the module `stem` from the library's own folder; null when it is
// not there or cannot be loaded.
KxModule* KxModuleLoad(const char* stem);

// The address of an exported function; null when the module has none.
void* KxModuleFunction(KxModule* module, const char* name);

// Unloads a module (null is ignored).
void KxModuleUnload(KxModule* module);
