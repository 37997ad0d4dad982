// DownloadKxProgramEx on every link: the progress it reports, and a stop
// asked for by the caller, after which the box and the library stay usable.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "DownloadLinks.h"
#include "kxlib/KxLib.h"

namespace download_test {
namespace {

using Report = std::pair<uint32_t, uint32_t>;  // done, total

// Records every report; asks to stop once `stopAt` blocks are done.
struct ProgressProbe {
    // One pair per call, in call order; the tests compare the whole vector, so the order and every
    // report count.
    std::vector<Report> reports;
    // UINT32_MAX is never reached by a block count, so a probe left at this default never asks for
    // a stop.
    uint32_t stopAt = UINT32_MAX;

    // `context` is the probe that DownloadWith passes as the last argument. The callback returns 1
    // once `done` reaches `stopAt`, otherwise 0. With `stopAt` 0, the very first report, {0,
    // total}, already asks for the stop.
    static int Callback(void* context, uint32_t done, uint32_t total) {
        auto* probe = static_cast<ProgressProbe*>(context);
        probe->reports.emplace_back(done, total);
        return done >= probe->stopAt ? 1 : 0;
    }
};

class DownloadProgress : public DownloadLinkTest {
protected:
    // Every download here goes to Flash 2 under the 8-byte name "Progress", with the probe as the
    // callback's context.
    uint32_t DownloadWith(ProgressProbe& probe, const Bytes& image) {
        return DownloadKxProgramEx(handle, KX_MEM_FLASH2, image.data(), static_cast<uint32_t>(image.size()),
                                   KX_DOWNLOAD_STORE, "Progress", 8, &ProgressProbe::Callback, &probe);
    }
};

// RfLink is included here, unlike the plain DownloadLinkTest suite, which covers only three links.
INSTANTIATE_TEST_SUITE_P(Links, DownloadProgress,
                         LinksHere({Link::Serial, Link::DirectUsb, Link::Rf, Link::RfLink}), LinkName);

TEST_P(DownloadProgress, ReportsNoBlocksAtTheStartThenEveryAcceptedBlock) {
    ProgressProbe probe;
    // 5 * 128 - 3 = 637 bytes rounds up to 5 blocks. That gives one report with 0 done before any
    // block, then one report per accepted block, six in all.
    ASSERT_EQ(DownloadWith(probe, Bytes(5 * 128 - 3, 0x5A)), 0u);
    const std::vector<Report> expected{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
    EXPECT_EQ(probe.reports, expected);
}

TEST_P(DownloadProgress, RepeatedBlockIsReportedOnceWhenAccepted) {
    // Two 0xF9 answers make block 1 go out three times. Only its acceptance is reported, so two
    // blocks still give three reports.
    box->AddFault(kxsim::BoxCommand::DownloadBlock, kxsim::Fault::Status(0xF9), 2);
    ProgressProbe probe;
    ASSERT_EQ(DownloadWith(probe, Bytes(2 * 128, 0x11)), 0u);
    const std::vector<Report> expected{{0, 2}, {1, 2}, {2, 2}};
    EXPECT_EQ(probe.reports, expected);
}

TEST_P(DownloadProgress, RefusedStartReportsNothing) {
    // 0xE6 refuses the start before any block is sent. Not even the {0, total} report comes, so
    // that report follows an accepted start.
    box->AddFault(kxsim::BoxCommand::DownloadStart, kxsim::Fault::Status(0xE6));
    ProgressProbe probe;
    EXPECT_NE(DownloadWith(probe, Bytes(300, 0x22)), 0u);
    EXPECT_TRUE(probe.reports.empty());
}

struct StopCase {
    const char* what;
    uint32_t stopAt;
    size_t blocksSent;
};

TEST_P(DownloadProgress, StopEndsAfterTheCurrentBlockAndLeavesTheBoxUsable) {
    // With stopAt 0 the stop is asked before block 1, so none is sent. With stopAt 2 the stop
    // comes after two blocks. With stopAt 6 the report with 6 done comes after the last block, so
    // the download has already completed and returns 0.
    const StopCase cases[] = {
        {"before the first block", 0, 0},
        {"after block 2 of 6", 2, 2},
        {"with the last block, too late to stop", 6, 6},
    };
    const Bytes image(6 * 128, 0x33);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the records makes RecordedBlocks count only this case's blocks.
        ClearRecords();
        ProgressProbe probe;
        probe.stopAt = c.stopAt;
        const uint32_t result = DownloadWith(probe, image);
        EXPECT_EQ(RecordedBlocks().size(), c.blocksSent);
        if (c.blocksSent == 6) {
            EXPECT_EQ(result, 0u);
            continue;
        }
        EXPECT_EQ(result, KXLIB_ERR_CANCELED);
        // The last report is the one whose answer asked for the stop: stopAt done out of 6.
        EXPECT_EQ(probe.reports.back(), Report(c.stopAt, 6u));
        // A canceled download leaves no program in Flash 2. The box was emptied at the end of the
        // previous case, so this check is meaningful.
        EXPECT_FALSE(box->Program(KX_MEM_FLASH2).present);

        // The next download of the same block goes through from its start.
        ProgressProbe again;
        ASSERT_EQ(DownloadWith(again, image), 0u);
        EXPECT_EQ(again.reports.back(), Report(6, 6));
        EXPECT_TRUE(box->Program(KX_MEM_FLASH2).present);
        EXPECT_EQ(box->Program(KX_MEM_FLASH2).NameText().substr(0, 8), "Progress");
        // Emptying Flash 2 lets the next case's "not present" check see only that case's download.
        box->ClearProgram(KX_MEM_FLASH2);
    }
}

TEST_P(DownloadProgress, PlainDownloadIsTheSameWithoutReports) {
    const Bytes image(3 * 128, 0x44);
    // A null callback and context give a download with no reports. It sends the same number of
    // blocks, here 3 for 384 bytes.
    ASSERT_EQ(DownloadKxProgramEx(handle, KX_MEM_RAM, image.data(), static_cast<uint32_t>(image.size()),
                                  KX_DOWNLOAD_STORE, "x", 1, nullptr, nullptr),
              0u);
    EXPECT_EQ(RecordedBlocks().size(), 3u);
}

}  // namespace
}  // namespace download_test
