// Tests run over every link the system can offer in one process: the
// serial line needs a box that the test serves on a line of its own.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "TestBoxLine.h"

// The links of `links` that can be tested here (Link::Serial only with a box
// line in this process).
template <typename Link>
auto LinksHere(std::initializer_list<Link> links) {
    std::vector<Link> here;
    for (const Link link : links) {
        if (link != Link::Serial || testsys::kBoxLineInProcess) here.push_back(link);
    }
    return ::testing::ValuesIn(here);
}

// For a test that needs the serial line: skipped where there is none.
#define KX_SKIP_WITHOUT_BOX_LINE() \
    if (!testsys::kBoxLineInProcess) GTEST_SKIP() << "no serial line for a box in this process here"
