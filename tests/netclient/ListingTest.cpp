// Paging a container's subordinates through result buffers.

#include <gtest/gtest.h>

#include <cstring>

#include "NetworkTestSupport.h"

namespace zelvane::netclient::sim {
namespace {

using testing::ListClass;
using testing::NetworkOf;
using testing::OpenRootContext;
using Names = std::vector<std::string>;

// Big starts empty and is filled by the fixture. Small holds three users in mixed case, so the
// expected listings show file order rather than sorted order: Bob, ann, Betty.
constexpr char kCorp[] =
    "dn: o=Corp\nobjectClass: organization\n\n"
    "dn: ou=Big,o=Corp\nobjectClass: organizationalUnit\n\n"
    "dn: ou=Small,o=Corp\nobjectClass: organizationalUnit\n\n"
    "dn: cn=Bob,ou=Small,o=Corp\nobjectClass: inetOrgPerson\n\n"
    "dn: cn=ann,ou=Small,o=Corp\nobjectClass: inetOrgPerson\n\n"
    "dn: cn=Betty,ou=Small,o=Corp\nobjectClass: inetOrgPerson\n";

// "CN=User000001" costs its 13 characters and 8 more.
constexpr std::size_t kUserCost = 13 + kBufferBytesPerName;

// Each test gets its own network with 500 generated users in OU=Big and a context whose name
// context is the top.
class ListingTest : public ::testing::Test {
protected:
    // Generated users are named CN=User000001 upward, as NumberedUsers expects.
    ListingTest() { network->AddUsers("OU=Big.O=Corp", 500); }

    std::unique_ptr<EmbeddedNetwork> network = NetworkOf(kCorp);
    ContextHandle context = OpenRootContext(*network);
};

// Builds the expected generated names with six zero-padded digits, both ends inclusive; for
// example (2, 3) gives CN=User000002 and CN=User000003.
Names NumberedUsers(int first, int last) {
    Names names;
    for (int i = first; i <= last; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "CN=User%06d", i);
        names.emplace_back(name);
    }
    return names;
}

TEST_F(ListingTest, LargeClassArrivesOnceInOrderOverSeveralBuffers) {
    const auto listing = ListClass(*network, context, "OU=Big.O=Corp", "User");
    ASSERT_EQ(listing.result, kSuccess);
    // Every generated name has the same cost, so integer division gives how many fit in one full
    // buffer. The three-portion expectation holds only while 2 * perBuffer < 500 <= 3 * perBuffer.
    const std::int32_t perBuffer = (kResultBufferSize - kBufferHeaderBytes) / kUserCost;
    EXPECT_EQ(listing.counts,
              (std::vector<std::int32_t>{perBuffer, perBuffer, 500 - 2 * perBuffer}));
    EXPECT_EQ(listing.names, NumberedUsers(1, 500));
}

TEST_F(ListingTest, IterationHandleComesBackUntilTheLastPortionThenIsStale) {
    BufferHandle buffer = 0;
    ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    // Passing kNoMoreIterations in starts a new listing, and a listing with more to come writes a
    // fresh handle back.
    std::int32_t iteration = kNoMoreIterations;
    ASSERT_EQ(network->NWDSListByClassAndName(context, "OU=Big.O=Corp", "User", nullptr, &iteration,
                                              buffer),
              kSuccess);
    // This copy is kept because later calls overwrite iteration.
    const std::int32_t handle = iteration;
    EXPECT_NE(handle, kNoMoreIterations);

    // The handle belongs to this container and class only.
    std::int32_t borrowed = handle;
    // Reusing the handle with another container or another class is refused with kBadArgument
    // instead of continuing the listing.
    EXPECT_EQ(network->NWDSListByClassAndName(context, "OU=Small.O=Corp", "User", nullptr,
                                              &borrowed, buffer),
              codes::kBadArgument);
    EXPECT_EQ(network->NWDSListByClassAndName(context, "OU=Big.O=Corp", "Organizational Unit",
                                              nullptr, &borrowed, buffer),
              codes::kBadArgument);
    // A value that was never handed out is refused too.
    std::int32_t madeUp = handle + 1000;
    EXPECT_EQ(
        network->NWDSListByClassAndName(context, "OU=Big.O=Corp", "User", nullptr, &madeUp, buffer),
        codes::kBadArgument);

    // The first call already fetched portion one. The bound of 10 keeps a handle that never ends
    // from looping forever.
    int portions = 1;
    while (iteration != kNoMoreIterations && portions < 10) {
        ASSERT_EQ(network->NWDSListByClassAndName(context, "OU=Big.O=Corp", "User", nullptr,
                                                  &iteration, buffer),
                  kSuccess);
        ++portions;
    }
    EXPECT_EQ(portions, 3);
    EXPECT_EQ(iteration, kNoMoreIterations);

    // Once a listing has returned its last portion, its old handle is refused.
    std::int32_t stale = handle;
    EXPECT_EQ(
        network->NWDSListByClassAndName(context, "OU=Big.O=Corp", "User", nullptr, &stale, buffer),
        codes::kBadArgument);
}

// Both cases start a listing that has more portions, then free either its buffer or its context,
// and expect the next continuation to be refused.
TEST_F(ListingTest, FreeingTheBufferOrTheContextEndsAListing) {
    struct Case {
        const char* name;
        bool freeContext;
    };
    for (const Case& c : {Case{"buffer freed", false}, Case{"context freed", true}}) {
        ContextHandle listingContext = OpenRootContext(*network);
        BufferHandle buffer = 0;
        ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
        std::int32_t iteration = kNoMoreIterations;
        ASSERT_EQ(network->NWDSListByClassAndName(listingContext, "OU=Big.O=Corp", "User", nullptr,
                                                  &iteration, buffer),
                  kSuccess);
        ASSERT_NE(iteration, kNoMoreIterations);
        if (c.freeContext) {
            ASSERT_EQ(network->FreeContext(listingContext), kSuccess);
            // The listing then goes on with the fixture's live context, so the refusal can only
            // come from the freed context having ended the listing.
            listingContext = context;
        } else {
            ASSERT_EQ(network->FreeBuffer(buffer), kSuccess);
            // A new buffer is allocated so the call has a valid buffer; the refusal shows the
            // listing was tied to the freed one.
            ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
        }
        EXPECT_EQ(network->NWDSListByClassAndName(listingContext, "OU=Big.O=Corp", "User", nullptr,
                                                  &iteration, buffer),
                  codes::kBadArgument)
            << c.name;
    }
}

// Two ways to get nothing: Big has no units, and a user has no subordinates at all. Both succeed
// with a count of zero and the end handle instead of an error.
TEST_F(ListingTest, EmptyClassGivesCountZeroAndTheEndHandle) {
    BufferHandle buffer = 0;
    ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    for (const char* container : {"OU=Big.O=Corp", "CN=Bob.OU=Small.O=Corp"}) {
        std::int32_t iteration = kNoMoreIterations;
        ASSERT_EQ(network->NWDSListByClassAndName(context, container, "Organizational Unit",
                                                  nullptr, &iteration, buffer),
                  kSuccess);
        EXPECT_EQ(iteration, kNoMoreIterations);
        std::int32_t count = -1;
        ASSERT_EQ(network->NWDSGetObjectCount(context, buffer, &count), kSuccess);
        EXPECT_EQ(count, 0) << container;
        // The name is pre-filled to show that GetObjectName clears its output even when it fails
        // with kNoMoreEntries.
        char name[kNameRoom] = "untouched";
        EXPECT_EQ(network->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
                  codes::kNoMoreEntries);
        EXPECT_STREQ(name, "");
    }
}

TEST_F(ListingTest, BufferSizeDecidesHowManyNamesFit) {
    struct Case {
        std::size_t size;
        std::vector<std::int32_t> counts;
        CompletionCode result;
    };
    // These cases use five users. Room for exactly two names gives portions 2, 2, 1. One byte less
    // fits only one name per portion, so 1, 1, 1, 1, 1. Room for less than one name fails with
    // kBufferFull before any count is read. The largest buffer takes all five at once.
    const Case cases[] = {
        {kBufferHeaderBytes + 2 * kUserCost, {2, 2, 1}, kSuccess},
        {kBufferHeaderBytes + 2 * kUserCost - 1, {1, 1, 1, 1, 1}, kSuccess},
        {kBufferHeaderBytes + kUserCost - 1, {}, codes::kBufferFull},
        {1, {}, codes::kBufferFull},
        {kMaxBufferSize, {5}, kSuccess},
    };
    // A separate five-user network keeps the arithmetic small; the fixture's network with 500
    // users is not used here.
    auto small = NetworkOf(kCorp);
    small->AddUsers("OU=Big.O=Corp", 5);
    const ContextHandle smallContext = OpenRootContext(*small);
    for (const Case& c : cases) {
        const auto listing = ListClass(*small, smallContext, "OU=Big.O=Corp", "User", c.size);
        EXPECT_EQ(listing.result, c.result) << c.size;
        EXPECT_EQ(listing.counts, c.counts) << c.size;
        if (c.result == kSuccess) {
            EXPECT_EQ(listing.names, NumberedUsers(1, 5)) << c.size;
        }
    }
}

// The accepted sizes run from 1 to kMaxBufferSize inclusive. On refusal the 77 sentinel shows the
// out handle is left untouched, and a null out pointer is refused.
TEST_F(ListingTest, AllocBufRefusesSizesOutOfRange) {
    struct Case {
        std::size_t size;
        CompletionCode result;
    };
    for (const Case& c :
         {Case{0, codes::kBadArgument}, Case{1, kSuccess}, Case{kMaxBufferSize, kSuccess},
          Case{kMaxBufferSize + 1, codes::kBadArgument}}) {
        BufferHandle buffer = 77;
        EXPECT_EQ(network->NWDSAllocBuf(c.size, &buffer), c.result) << c.size;
        if (c.result != kSuccess) {
            EXPECT_EQ(buffer, 77u);
        }
    }
    EXPECT_EQ(network->NWDSAllocBuf(16, nullptr), codes::kBadArgument);
}

TEST_F(ListingTest, ClassAndContainerErrors) {
    struct Case {
        const char* container;
        const char* className;
        CompletionCode result;
    };
    // An unknown class, "Top" and an empty class give kNoSuchClass. A missing container gives
    // kNoSuchEntry, and so does an existing value with the wrong type, CN=Small, so a given type
    // must match. An empty component gives kIllegalName, and container and class names match in
    // any case.
    const Case cases[] = {
        {"OU=Small.O=Corp", "Printer", codes::kNoSuchClass},
        {"OU=Small.O=Corp", "Top", codes::kNoSuchClass},
        {"OU=Small.O=Corp", "", codes::kNoSuchClass},
        {"OU=Nowhere.O=Corp", "User", codes::kNoSuchEntry},
        {"CN=Small.O=Corp", "User", codes::kNoSuchEntry},
        {"OU=Small..O=Corp", "User", codes::kIllegalName},
        {"ou=small.o=corp", "user", kSuccess},
    };
    BufferHandle buffer = 0;
    ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    for (const Case& c : cases) {
        std::int32_t iteration = kNoMoreIterations;
        EXPECT_EQ(network->NWDSListByClassAndName(context, c.container, c.className, nullptr,
                                                  &iteration, buffer),
                  c.result)
            << c.container << " " << c.className;
    }
}

TEST_F(ListingTest, NamesAreRelativeAndTypedAtEveryLevel) {
    // The top is written "[Root]" in any case, and each level lists relative names with upper-case
    // types.
    EXPECT_EQ(ListClass(*network, context, "[Root]", "Organization").names, Names{"O=Corp"});
    EXPECT_EQ(ListClass(*network, context, "[ROOT]", "Organization").names, Names{"O=Corp"});
    EXPECT_EQ(ListClass(*network, context, "O=Corp", "Organizational Unit").names,
              (Names{"OU=Big", "OU=Small"}));
    EXPECT_EQ(ListClass(*network, context, "OU=Small.O=Corp", "User").names,
              (Names{"CN=Bob", "CN=ann", "CN=Betty"}));
    // Typeless container names are resolved too.
    EXPECT_EQ(ListClass(*network, context, "small.corp", "User").names,
              (Names{"CN=Bob", "CN=ann", "CN=Betty"}));
}

// The pattern matches the value, not the type, in any case, with "*" as a wildcard: "b*" matches
// Bob and Betty. An empty pattern or "*" keeps everything, and a pattern that matches nothing
// still succeeds with a count of zero.
TEST_F(ListingTest, SubordinateNamePatternFiltersTheListing) {
    BufferHandle buffer = 0;
    ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    struct Case {
        const char* pattern;
        Names names;
    };
    const Case cases[] = {
        {"b*", {"CN=Bob", "CN=Betty"}},
        {"*T*", {"CN=Betty"}},
        {"ann", {"CN=ann"}},
        {"*", {"CN=Bob", "CN=ann", "CN=Betty"}},
        {"", {"CN=Bob", "CN=ann", "CN=Betty"}},
        {"x*", {}},
    };
    for (const Case& c : cases) {
        std::int32_t iteration = kNoMoreIterations;
        ASSERT_EQ(network->NWDSListByClassAndName(context, "OU=Small.O=Corp", "User", c.pattern,
                                                  &iteration, buffer),
                  kSuccess);
        EXPECT_EQ(iteration, kNoMoreIterations);
        std::int32_t count = 0;
        ASSERT_EQ(network->NWDSGetObjectCount(context, buffer, &count), kSuccess);
        Names names;
        for (std::int32_t i = 0; i < count; ++i) {
            char name[kNameRoom];
            ASSERT_EQ(
                network->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
                kSuccess);
            names.emplace_back(name);
        }
        EXPECT_EQ(names, c.names) << c.pattern;
    }
}

TEST_F(ListingTest, ObjectInfoTellsClassAndSubordinates) {
    BufferHandle buffer = 0;
    ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    std::int32_t iteration = kNoMoreIterations;
    ASSERT_EQ(network->NWDSListByClassAndName(context, "O=Corp", "Organizational Unit", nullptr,
                                              &iteration, buffer),
              kSuccess);
    char name[kNameRoom];
    // The value 99 is pre-set to prove that GetObjectName writes the attribute count, which is 0
    // here.
    std::uint32_t attributes = 99;
    ObjectInfo info;
    ASSERT_EQ(network->NWDSGetObjectName(context, buffer, name, sizeof(name), &attributes, &info),
              kSuccess);
    EXPECT_STREQ(name, "OU=Big");
    EXPECT_EQ(attributes, 0u);
    EXPECT_STREQ(info.baseClass, "Organizational Unit");
    // OU=Big comes first and its subordinate count reflects the fixture's 500 generated users.
    EXPECT_EQ(info.subordinateCount, 500u);
}

// A second AddUsers call continues after the highest number taken, so two calls of 2 give
// User000001 to User000004 with no clash. A missing container, a user, the top and a negative
// count each throw invalid_argument.
TEST_F(ListingTest, AddUsersSkipsNumbersAlreadyTakenAndRefusesNonContainers) {
    network->AddUsers("OU=Small.O=Corp", 2);
    network->AddUsers("OU=Small.O=Corp", 2);
    EXPECT_EQ(ListClass(*network, context, "OU=Small.O=Corp", "User").names,
              (Names{"CN=Bob", "CN=ann", "CN=Betty", "CN=User000001", "CN=User000002",
                     "CN=User000003", "CN=User000004"}));
    EXPECT_THROW(network->AddUsers("OU=Nowhere.O=Corp", 1), std::invalid_argument);
    EXPECT_THROW(network->AddUsers("CN=Bob.OU=Small.O=Corp", 1), std::invalid_argument);
    EXPECT_THROW(network->AddUsers("[Root]", 1), std::invalid_argument);
    EXPECT_THROW(network->AddUsers("OU=Small.O=Corp", -1), std::invalid_argument);
}

}  // namespace
}  // namespace zelvane::netclient::sim
