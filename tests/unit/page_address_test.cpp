/*
 * Tests that PageAddresses::read turns address text into a URL whose href is its serialised form,
 * and that reads through one object give the same answer however earlier reads went. It also
 * checks that several threads reading at once each get their own address back.
 */
#include "bridge/page_address.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velmora::bridge {
namespace {

// Each address read in turn: its serialised URL, or "error".
TEST(PageAddresses, EveryAddressReadsAsItsOwnUrlWhateverCameBefore) {
    struct Case {
        std::string address, href;
    };
    std::vector<Case> const cases = {
        {"https://workbench.velmora.example", "https://workbench.velmora.example/"},
        {"https://workbench.velmora.example", "https://workbench.velmora.example/"},
        {"velmora://localhost", "velmora://localhost"},
        {"not a url", "error"},
        // A failed read keeps nothing: the same text fails again, the last good one still reads.
        {"not a url", "error"},
        {"velmora://localhost", "velmora://localhost"},
        {"https://workbench.velmora.example/app", "https://workbench.velmora.example/app"},
        {"HTTPS://Workbench.Velmora.Example/app", "https://workbench.velmora.example/app"},
        {"", "error"},
        {std::string("https://a.example\0/", 19), "error"},
    };
    PageAddresses pages;
    for (auto const& item : cases) {
        SCOPED_TRACE(item.address);
        auto url = pages.read(item.address);
        EXPECT_EQ(url ? url->href() : "error", item.href);
    }
}

TEST(PageAddresses, ReadsFromManyThreadsAtOnce) {
    PageAddresses pages;
    std::vector<std::jthread> readers;
    std::atomic<int> wrong = 0;
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&, i] {
            std::string const address = "https://page" + std::to_string(i % 2) + ".example/";
            for (int n = 0; n < 2000; ++n) {
                auto url = pages.read(address);
                wrong += !url || url->href() != address;
            }
        });
    }
    // Clearing the vector joins every jthread, so all reads are done before wrong is checked.
    readers.clear();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace velmora::bridge
