// The serial port map: environment first, then the user's and the system's
// ports files, then the plain device name.
#include "kxlib/platform/KxPortMap.h"
#include "kxlib/platform/KxSerialPort.h"

#include <cstdio>
#include <string_view>

#include "kxlib/KxConfigFile.h"
#include "kxlib/platform/KxEnvironment.h"

namespace {

constexpr std::string_view kBlanks = " \t\r";

// All-blank text gives empty; otherwise spaces, tabs and carriage returns go from both ends, so
// CRLF lines read the same as LF ones.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Port 2 gives "COM2", the key in the ports files and, after "KXLIB_", the variable's name.
std::string PortName(uint32_t port) {
    return "COM" + std::to_string(port);
}

}  // namespace

std::string KxPortFromFile(const std::string& file, uint32_t port) {
    if (file.empty()) return {};
    const std::string content = KxReadConfigFile(file);
    const std::string wanted = PortName(port);
    std::string_view found;
    // A last line without a newline gives npos, which empties rest so the loop ends after it.
    for (std::string_view rest = content; !rest.empty();) {
        const size_t end = rest.find('\n');
        const std::string_view text = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const size_t equals = text.find('=');
        // Empty lines, '#' comments and lines with no '=' are skipped.
        if (text.empty() || text[0] == '#' || equals == std::string_view::npos) continue;
        if (Trim(text.substr(0, equals)) != wanted) continue;
        // Scanning goes on after a match, so a later line for the same port overwrites it and the
        // last one wins; found points into content, copied before content goes.
        found = Trim(text.substr(equals + 1));
    }
    return std::string(found);
}

KxPortMapping KxLookupPort(uint32_t port, const KxPortMapFiles& files) {
    const std::string variable = "KXLIB_" + PortName(port);
    // A variable that is set but empty falls through to the files.
    if (const std::optional<std::string> value = KxEnvironmentValue(variable.c_str()); value && !value->empty()) {
        return {*value, KxPortSource::Variable};
    }
    if (std::string path = KxPortFromFile(files.user, port); !path.empty()) {
        return {path, KxPortSource::UserFile};
    }
    if (std::string path = KxPortFromFile(files.system, port); !path.empty()) {
        return {path, KxPortSource::SystemFile};
    }
    return {KxDefaultPortPath(port), KxPortSource::Default};
}

bool KxSerialPortPath(uint32_t portNumber, char* path, size_t size) {
    // Only ports 1 to 4 are mapped; any other number gives false without a lookup.
    if (portNumber < 1 || portNumber > 4) return false;
    const KxPortMapping mapping = KxLookupPort(portNumber, KxDefaultPortMapFiles());
    const int length = std::snprintf(path, size, "%s", mapping.path.c_str());
    // False when snprintf fails or the path was cut short: a size of 10 holds at most 9
    // characters.
    return length >= 0 && size_t(length) < size;
}
