// The text conversions of the USB listing: string descriptors to 8-bit text
// and serial number texts to numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxlib/KxUsbDiscovery.h"

namespace {

// A string descriptor of the given UTF-16 characters (length byte computed).
std::vector<uint8_t> Descriptor(const std::u16string& characters) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(2 + 2 * characters.size()), 3};
    for (char16_t c : characters) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.resize(255, 0);
    return bytes;
}

std::string Convert(const std::vector<uint8_t>& descriptor, uint32_t size) {
    std::vector<char> target(size + 4, 'x');
    UsbStringToText(descriptor.data(), target.data(), size);
    EXPECT_EQ(target[size], 'x') << "wrote past the field";
    return std::string(target.data());
}

TEST(UsbStringToText, TextMustFitWithItsTerminator) {
    struct Case {
        std::u16string characters;
        uint32_t size;
        std::string expected;
    } cases[] = {
        {u"Tavo Interface", 25, "Tavo Interface"},
        {u"123456789", 10, "123456789"},    // one character fewer than the field fits
        {u"123456789A", 10, ""},            // exactly the field's width: no room for the terminator
        {u"123456789AB", 10, ""},           // overflow
        {u"", 10, ""},                      // no characters
        {u"A\u0142B", 10, "ABB"},           // U+0142 keeps its low byte 0x42
        {std::u16string(24, u'n'), 25, std::string(24, 'n')},
        {std::u16string(25, u'n'), 25, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(Descriptor(c.characters), c.size), c.expected) << c.size;
    }
}

TEST(UsbStringToText, MalformedLengthBytesGiveEmptyText) {
    // Length bytes 0 and 1 count as 255 characters; an odd length rounds down.
    for (uint8_t length : {0, 1}) {
        std::vector<uint8_t> descriptor(255, 'A');
        descriptor[0] = length;
        EXPECT_EQ(Convert(descriptor, 80), "") << int(length);
    }
    std::vector<uint8_t> odd = Descriptor(u"ABC");
    odd[0] = 7;  // two and a half characters
    EXPECT_EQ(Convert(odd, 80), "AB");
}

TEST(HexTextToNumber, ReadsLeadingHexDigits) {
    struct Case {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"12AB34CD", 0x12AB34CDu}, {"12ab34cd", 0x12AB34CDu}, {"SN-1", 0},         {"", 0},
        {"00000000", 0},           {"12G4", 0x12},            {"0x12", 0},          {" 12", 0},
        {"FFFFFFFFF", 0xFFFFFFFFu},  // nine digits: above the range, clamped
        {"123456789", 0xFFFFFFFFu},
        {"1234567890", 0},  // ten characters or more
        {"7", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexTextToNumber(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
