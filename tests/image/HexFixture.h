// Shared helpers of the image tests: files in a temporary directory, one
// 16 MiB image buffer, and an observer that records what a read reports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/HexImage.h"
#include "tests/TempDir.h"

struct Progress {
    uint32_t imageMin, imageMax, imageByteCount;
    bool operator==(const Progress&) const = default;
};

class RecordingObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override { messages.push_back(text); }
    void HexProgress(uint32_t imageMin, uint32_t imageMax, uint32_t imageByteCount) override {
        progress.push_back({imageMin, imageMax, imageByteCount});
    }
    std::vector<std::string> messages;
    std::vector<Progress> progress;
};

// The reader's failure texts, Windows-1252.
inline std::string FormatError(int charactersLeft) {
    return "KxLoaderDlg/2546 - FEHLER: Anzahl Zeichen in Zeile stimmt nicht. AnzLineChar: " +
           std::to_string(charactersLeft);
}
inline std::string ChecksumError(const std::string& found, const std::string& computed) {
    return "KxLoaderDlg/2518 - FEHLER: Checksumme stimmt nicht. Soll: " + found + "  Ist: " + computed;
}
// "KxLoaderDlg/<number> - FEHLER beim Öffnen der Datei: <system's code>".
inline std::string OpenError(int number, int code) {
    return "KxLoaderDlg/" + std::to_string(number) + " - FEHLER beim \xD6" "ffnen der Datei: " +
           std::to_string(code);
}
inline const std::string kInvalidPointer = "Fehler bei der Speicherverwaltung - ung\xFC" "ltiger Zeiger";
inline const std::string kNoData =
    "FEHLER\nDie Datei enth\xE4" "lt keine Daten: kein Datensatz, nichts zum Download.\n"
    "\nERROR\nThe file holds no data: not a single data record, nothing to download.";
inline const std::string kFirmwareWarning =
    "Warnung: die MAX-Adresse liegt im Firmwarebereich des Interface! Diese kann nicht \xFC"
    "berschrieben werden, der Download ist daher nicht m\xF6" "glich!";

inline void ExpectNotRead(const HexReadResult& result) {
    EXPECT_NE(result.hexReadError, 0u);
    EXPECT_EQ(result.downloadReady, 0);
    EXPECT_EQ(result.downloadBlock, -1);
}

class HexFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!image_) image_.reset(new uint8_t[kImageBufferSize]);
    }

    std::string WriteFile(const std::string& name, const std::string& content) { return dir_.Write(name, content); }
    std::string PathOf(const std::string& name) const { return dir_.Path(name); }

    // Reads content from a file, as the dialog does.
    void Read(const std::string& content) { ReadPath(WriteFile("image.hex", content)); }
    void ReadPath(const std::optional<std::string>& path) {
        observer = RecordingObserver{};
        ReadHexImage(path, image_.get(), kImageBufferSize, result, observer);
    }
    uint8_t* image() { return image_.get(); }
    // Files without data (an empty one, and what reads as empty: a FIFO, a
    // device) are refused with the one message.
    void ExpectNoDataIn(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            ReadPath(path);
            EXPECT_EQ(observer.messages, (std::vector<std::string>{kNoData}));
            ExpectNotRead(result);
            EXPECT_EQ(result.imageMin, 0xFFFFFFFFu);
        }
    }

    HexReadResult result;
    RecordingObserver observer;

private:
    TempDir dir_;
    static inline std::unique_ptr<uint8_t[]> image_;
};
