/*
 * Exercises ResourceTable, which hands out ids counting up from 1 for resources added under an
 * owner label. Lookups by id check the resource against the requested type's KIND text. Entries
 * can be closed one at a time, by owner, or from many threads at once. The tests show that a
 * closed id is never handed out again, that closing drops the table's own reference, and that
 * error messages quote the id and the KIND text.
 */
#include "runtime/resource_table.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace velmora::runtime {
namespace {

// Apple and Pear exist only so get<T> can tell kinds apart; each KIND string appears word for word
// in the kind-mismatch message.
struct Apple final : Resource {
    static constexpr char KIND[] = "an apple";
};
struct Pear final : Resource {
    static constexpr char KIND[] = "a pear";
};

TEST(ResourceTable, FindsByNumberAndKindUntilClosed) {
    ResourceTable table;
    auto const apple = table.add(std::make_shared<Apple>(), "main");
    auto const pear = table.add(std::make_shared<Pear>(), "main");
    EXPECT_EQ(apple, 1u);
    EXPECT_EQ(pear, 2u);
    EXPECT_TRUE(table.get<Apple>(apple));
    EXPECT_EQ(table.get<Apple>(pear).error().message, "resource id 2 is not an apple");
    // Id 0 is never handed out, so it is reported as invalid rather than as a kind mismatch.
    EXPECT_EQ(table.get<Apple>(0).error().message, "resource id 0 is invalid");

    // Only a weak_ptr is kept, so expiry after close proves the table held the last strong
    // reference.
    std::weak_ptr<Resource> held = *table.get<Apple>(apple);
    ASSERT_TRUE(table.close(apple));
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(table.get<Apple>(apple).error().message, "resource id 1 is invalid");
    EXPECT_EQ(table.close(apple).error().message, "resource id 1 is invalid");
    // Closing id 1 does not free the number for reuse: after 1 and 2 the next add gets 3.
    EXPECT_EQ(table.add(std::make_shared<Apple>(), "main"), 3u);
}

TEST(ResourceTable, ClosesWhatOnePageMadeAndNothingElse) {
    ResourceTable table;
    auto const first = table.add(std::make_shared<Apple>(), "main");
    auto const other = table.add(std::make_shared<Pear>(), "other");
    auto const second = table.add(std::make_shared<Pear>(), "main");
    std::weak_ptr<Resource> held = *table.get<Apple>(first);
    // Still held elsewhere (a tray icon keeps its menu): out of the table all the same.
    std::shared_ptr<Resource> kept = *table.get<Pear>(second);

    table.close_owned_by("main");
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(table.get<Apple>(first).error().message, "resource id 1 is invalid");
    // second is gone from the table although kept still owns it, so removal does not wait for the
    // last outside reference.
    EXPECT_EQ(table.get<Pear>(second).error().message, "resource id 3 is invalid");
    EXPECT_TRUE(table.get<Pear>(other));
    // A label that only begins like another's owns nothing of it.
    table.close_owned_by("othe");
    EXPECT_TRUE(table.get<Pear>(other));
    table.close_owned_by("main");
    // Ids 1 to 3 went out earlier; a second close of an owner with nothing left changes nothing,
    // and numbering continues at 4.
    EXPECT_EQ(table.add(std::make_shared<Apple>(), "main"), 4u);
}

// Eight threads each add 500 and close the even-numbered adds, keeping 250 ids each, 2000 in all;
// the jthreads join when the inner block ends, before any check runs.
TEST(ResourceTable, ThreadsThatAddAndCloseAtOnceNeverShareANumber) {
    ResourceTable table;
    constexpr int THREADS = 8;
    constexpr int EACH = 500;
    std::vector<std::vector<ResourceId>> kept(THREADS);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&table, &mine = kept[t]] {
                for (int i = 0; i < EACH; ++i) {
                    auto const id = table.add(std::make_shared<Apple>(), "main");
                    if (i % 2 == 0) {
                        EXPECT_TRUE(table.close(id));
                    } else {
                        mine.push_back(id);
                    }
                }
            });
        }
    }
    std::set<ResourceId> all;
    for (auto const& ids : kept) {
        for (auto const id : ids) {
            // insert returns false on a repeat, which would mean two adds returned the same
            // number.
            EXPECT_TRUE(all.insert(id).second) << id;
            EXPECT_TRUE(table.get<Apple>(id));
        }
    }
    EXPECT_EQ(all.size(), std::size_t{THREADS} * EACH / 2);
}

} // namespace
} // namespace velmora::runtime
