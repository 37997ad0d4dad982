// The memory read/write panel against the box.
#include "LoaderFixture.h"

#include "loader/FormatText.h"

namespace loadertest {
namespace {

// Collects the texts of ten controls in id order, so a whole grid row is compared at once.
std::vector<std::string> Texts(const RecordingView& view, const int (&ids)[10]) {
    std::vector<std::string> texts;
    for (int id : ids) texts.push_back(view.Text(id));
    return texts;
}

// Every test starts connected on COM1 with known bytes in the box.
class MemoryPanel : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // Sixteen bytes A0 to AF at 0x1238 to 0x1247, so a ten-byte read from 0x1238 or 0x123A
        // stays inside the known values.
        for (uint32_t i = 0; i < 16; ++i) box->Poke(0x1238 + i, static_cast<uint8_t>(0xA0 + i));
        StartDialog();
        ConnectCom1();
    }

    // Types into the read-address field and clicks Read, as a user would.
    void Read(const std::string& address) {
        view.TypeText(ctl::ReadAddress, address);
        Click(ctl::Read);
    }

    // Types both write fields, then clicks Write, so each test goes through the button handler.
    void Write(const std::string& address, const std::string& data) {
        view.TypeText(ctl::WriteAddress, address);
        view.TypeText(ctl::WriteData, data);
        Click(ctl::Write);
    }
};

TEST_F(MemoryPanel, ReadShowsTenBytesUnderWrappingColumnLabels) {
    Read("0x1238");
    EXPECT_TRUE(view.messages.empty());
    // Each label is the low hex digit of its byte's address, written with two digits: 0x1238 to
    // 0x123F give 08 to 0F, then 0x1240 and 0x1241 wrap to 00 and 01.
    EXPECT_EQ(Texts(view, ctl::ByteColumnLabel),
              (std::vector<std::string>{"08", "09", "0A", "0B", "0C", "0D", "0E", "0F", "00", "01"}));
    EXPECT_EQ(view.Text(ctl::ReadRowAddress), "01238:");
    EXPECT_EQ(Texts(view, ctl::ByteValue),
              (std::vector<std::string>{"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"}));
    EXPECT_EQ(view.Text(ctl::ReadAddress), "0x1238") << "the typed text stays";

    Read("12-3A");  // separators are skipped
    EXPECT_EQ(view.Text(ctl::ReadRowAddress), "0123A:");
    EXPECT_EQ(view.Text(ctl::ByteValue[0]), "A2");
    EXPECT_EQ(view.Text(ctl::ByteColumnLabel[0]), "0A");

    Read("FFFFE");  // the last readable address
    EXPECT_TRUE(view.messages.empty());
    // The row address has five digits, so FFFFE fills it with no leading zero.
    EXPECT_EQ(view.Text(ctl::ReadRowAddress), "FFFFE:");
}

TEST_F(MemoryPanel, AReadErrorLeavesTheGridAsItWas) {
    Read("1238");
    const std::vector<std::string> before = Texts(view, ctl::ByteValue);
    for (const char* address : {"FFFFF", "ABCDEF012"}) {  // beyond the box; nine digits
        Read(address);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("GetKxMemoryData", KXLIB_ERR_IF_MEM_ADDRESS)})
            << address;
        // Neither refused read touches the grid: its values and row address are those of the read
        // from 1238.
        EXPECT_EQ(Texts(view, ctl::ByteValue), before);
        EXPECT_EQ(view.Text(ctl::ReadRowAddress), "01238:");
    }
}

TEST_F(MemoryPanel, WriteStoresTheByteAndReadShowsIt) {
    Write("1240", "FF");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(box->Peek(0x1240), 0xFF);
    // Blanks around the address and a prefix are accepted, and a leading zero in the data is
    // allowed: "007" is the byte 07.
    Write(" 0x1241 ", "007");
    EXPECT_EQ(box->Peek(0x1241), 0x07);
    EXPECT_EQ(view.Text(ctl::ByteValue[0]), " ") << "a write does not refresh the grid";
    Read("1240");
    EXPECT_EQ(view.Text(ctl::ByteValue[0]), "FF");
    EXPECT_EQ(view.Text(ctl::ByteValue[1]), "07");
}

// Formerly "1FF" wrote FF and "123456789" wrote FF as well: the upper digits
// were lost without a word.
TEST_F(MemoryPanel, DataThatIsNoByteValueIsRefusedAndWritesNothing) {
    const std::string refused =
        "FEHLER\nDaten: bitte einen Bytewert von 00 bis FF eingeben.\n"
        "\nERROR\nData: please enter a byte value from 00 to FF.";
    box->Poke(0x1240, 0x11);
    // Each value has more significant digits than a byte holds: 1FF and 100 exceed FF, and the two
    // long ones also exceed eight digits.
    for (const char* data : {"1FF", "100", "123456789", "FFFFFFFFFF"}) {
        Write("1240", data);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{refused}) << data;
        EXPECT_EQ(box->Peek(0x1240), 0x11) << data;
        // The refusal leaves the field as typed, so the user can correct it.
        EXPECT_EQ(view.Text(ctl::WriteData), data) << "the typed text stays to be mended";
    }
}

// Formerly every character that was no hex digit was skipped: Daten "ZZ"
// wrote 00, Adresse "xyz" read address 0 and "9z0" read row 090; an empty
// write field wrote 00 or wrote to address 0.
TEST_F(MemoryPanel, AFieldThatHoldsNoHexNumberIsRefusedAndNothingIsReadOrWritten) {
    // The format takes the field name and the typed text twice, once for the German and once for
    // the English half.
    const std::string notANumber =
        "FEHLER\n%s: \"%s\" ist keine Hexadezimalzahl.\n\nERROR\n%s: \"%s\" is not a hexadecimal number.";
    auto refusal = [&](const char* german, const char* english, const std::string& typed) {
        return FormatText(notANumber.c_str(), german, typed.c_str(), english, typed.c_str());
    };
    auto emptyRefusal = [](const char* german, const char* english) {
        return std::string("FEHLER\n") + german + ": bitte eine Hexadezimalzahl eingeben.\n\nERROR\n" + english +
               ": please enter a hexadecimal number.";
    };
    struct Case {
        const char* readAddress;  // null: a write
        const char* writeAddress;
        const char* writeData;
        std::string message;
    };
    // A 40-character text appears in the message cut to its first 32 characters, followed by three
    // dots.
    const std::string longText(40, 'z');
    const Case cases[] = {
        {"xyz", nullptr, nullptr, refusal("Adresse", "Address", "xyz")},
        {"9z0", nullptr, nullptr, refusal("Adresse", "Address", "9z0")},
        {"-5", nullptr, nullptr, refusal("Adresse", "Address", "-5")},
        {"0x", nullptr, nullptr, refusal("Adresse", "Address", "0x")},
        {"12--", nullptr, nullptr, refusal("Adresse", "Address", "12--")},
        {longText.c_str(), nullptr, nullptr, refusal("Adresse", "Address", std::string(32, 'z') + "...")},
        {nullptr, "90001", "ZZ", refusal("Daten", "Data", "ZZ")},
        {nullptr, "9000g", "01", refusal("Adresse", "Address", "9000g")},
        {nullptr, "90001", "", emptyRefusal("Daten", "Data")},
        {nullptr, "  ", "01", emptyRefusal("Adresse", "Address")},
    };
    // Seeds 0x90001 with 01, so the final Peek shows that no refused write changed it.
    box->Poke(0x90001, 0x01);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readAddress ? c.readAddress : std::string(c.writeAddress) + " / " + c.writeData);
        // Clearing the box's records lets each case check only the commands it caused itself.
        box->ClearRecords();
        if (c.readAddress) {
            Read(c.readAddress);
        } else {
            Write(c.writeAddress, c.writeData);
        }
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.message});
        for (kxsim::BoxCommand command : box->CommandLog()) {
            EXPECT_NE(command, kxsim::BoxCommand::ReadMemory);
            EXPECT_NE(command, kxsim::BoxCommand::WriteMemory);
        }
        // The row address still holds the blank start-up text, because this fixture never made a
        // successful read.
        EXPECT_EQ(view.Text(ctl::ReadRowAddress), " ") << "the grid shows nothing read";
    }
    EXPECT_EQ(box->Peek(0x90001), 0x01);
    // Address 0 still holds 00, so no refused input fell back to writing address 0.
    EXPECT_EQ(box->Peek(0), 0x00);
}

TEST_F(MemoryPanel, AnEmptyReadAddressStillReadsFromZero) {
    // For a read, blanks alone count as address 0 without a message, unlike an empty write field,
    // which is refused.
    Read("   ");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::ReadRowAddress), "00000:");
}

TEST_F(MemoryPanel, AMistypedNineDigitAddressWritesNothing) {
    box->Poke(0, 0x11);
    // The nine-digit text is a number, so it reaches the box, which refuses the address.
    Write("ABCDEF012", "22");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("WriteKxMemoryData", KXLIB_ERR_IF_MEM_ADDRESS)});
    EXPECT_EQ(box->Peek(0), 0x11) << "formerly written to address 0";
    // FFFFF is outside the box for writes as it is for reads, and the write call reports it the
    // same way.
    Write("FFFFF", "22");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("WriteKxMemoryData", KXLIB_ERR_IF_MEM_ADDRESS)});
}

// "Scan USB" used to close the device and leave the panel enabled; now the
// buttons go with the device, and the operations themselves still report
// the unknown handle.
TEST_F(MemoryPanel, WithoutADeviceTheButtonsAreDisabledAndTheOperationsReportTheUnknownHandle) {
    Read("1238");
    Click(ctl::ScanUsb);
    // The messages from the USB scan are dropped; only the state afterwards is checked.
    TakeMessages();
    EXPECT_FALSE(view.Enabled(ctl::Read));
    EXPECT_FALSE(view.Enabled(ctl::Write));
    // Calling the handlers directly gets past the disabled buttons, so the library's own
    // unknown-handle report is checked.
    dialog->ReadMemoryRow();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("GetKxMemoryData", KXLIB_ERR_UNKNOWN_DEVICE_HANDLE)});
    view.TypeText(ctl::WriteAddress, "1240");
    // "1" is a valid byte, so the write reaches the library call instead of being refused by the
    // panel.
    view.TypeText(ctl::WriteData, "1");
    dialog->WriteMemoryByte();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("WriteKxMemoryData", KXLIB_ERR_UNKNOWN_DEVICE_HANDLE)});
}

}  // namespace
}  // namespace loadertest
