// Driver modules come only from the library's own directory, by absolute
// path: neither a change of directory after a relative load nor the
// loader's search path can slip in another file of the same name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the helper in `workDir` with `environment`; stdout and stderr together.
std::string RunHelper(const std::string& workDir, const std::string& environment, const std::string& library,
                      const std::string& moveTo) {
    // Without leak checking in the helper: LeakSanitizer's tracer (gcc 12)
    // misreads the dynamic TLS of a library the helper loads with dlopen and
    // crashes, which says nothing about where the driver module comes from.
    const std::string command = "cd '" + workDir + "' && env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " +
                                environment + " '" + KX_RELATIVE_LOAD_HELPER +
                                "' '" + library + "' '" + moveTo + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    return output;
}

TEST(DriverModuleOrigin, RelativelyLoadedLibraryKeepsItsModuleAfterAChangeOfDirectory) {
    TempDir elsewhere;
    fs::copy_file(KX_DECOY_SIM_MODULE, elsewhere.Path("libkxsimusb.so"));
    const fs::path library = KX_SHARED_LIBRARY;
    // Loaded as "./libkxlib.so..." from its own directory, used from `elsewhere`.
    EXPECT_EQ(RunHelper(library.parent_path().string(), "KXLIB_USB_DRIVER=sim",
                        "./" + library.filename().string(), elsewhere.Path("")),
              "00000000 00000000 5\n");
}

TEST(DriverModuleOrigin, NoModuleBesideTheLibraryMeansNoDriverNotOneFromTheSearchPath) {
    TempDir decoys;
    TempDir lonely;
    fs::copy_file(KX_DECOY_SIM_MODULE, decoys.Path("libkxsimusb.so"));
    const std::string library = lonely.Path("libkxlib.so");
    fs::copy_file(KX_SHARED_LIBRARY, library);
    EXPECT_EQ(RunHelper(decoys.Path(""), "KXLIB_USB_DRIVER=sim LD_LIBRARY_PATH=" + decoys.Path(""), library,
                        decoys.Path("")),
              "E0001107 E000128B 0\n");
}

}  // namespace
