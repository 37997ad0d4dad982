/*
 * Builds the reader's failure messages, each led by the module name and its fixed number, by
 * formatting into a 256-byte buffer, so a longer text is cut short instead of overflowing.
 */
#include "image/HexMessages.h"

#include <cstdio>

namespace hexmsg {

namespace {
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    int n = std::snprintf(text, sizeof text, format, args...);
    // snprintf returns the full length the text would have had, so an n of 300 is clamped to the
    // 255 characters in the buffer, and a negative n gives an empty string.
    return std::string(text, n < 0 ? 0 : static_cast<size_t>(n) < sizeof text ? n : sizeof text - 1);
}
}  // namespace

std::string OpenFailed(int number, int systemError) {
    return Format("%s/%d - FEHLER beim \xD6" "ffnen der Datei: %d", kModule, number, systemError);
}

std::string SourceMemory() {
    return Format("%s/%d - FEHLER beim anfordern des Source-Speichers", kModule, kSourceMemory);
}

std::string LineFormat(size_t charactersLeft) {
    return Format("%s/%d - FEHLER: Anzahl Zeichen in Zeile stimmt nicht. AnzLineChar: %zu", kModule,
                  kLineFormat, charactersLeft);
}

std::string Checksum(uint8_t found, uint8_t computed) {
    // %2X pads a one-digit checksum with a space, not a zero.
    return Format("%s/%d - FEHLER: Checksumme stimmt nicht. Soll: %2X  Ist: %2X", kModule, kChecksum,
                  static_cast<unsigned>(found), static_cast<unsigned>(computed));
}

}  // namespace hexmsg
