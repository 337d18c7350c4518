/*
 * SharedLogins<T>::Get(key, maker) hands back the login still held for a key, or calls maker for a
 * new one. The fixture's maker numbers its logins by counting calls in made_. The table does not
 * keep a login alive by itself, and an empty or throwing maker leaves nothing behind. A login made
 * while another for the same key got in first loses to it.
 */
#include <ov/pluginkit/shared_logins.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

struct FakeLogin {
    int id;
};

class SharedLoginsTest : public testing::Test {
protected:
    // A login maker that counts its calls and hands out numbered logins.
    boost::shared_ptr<FakeLogin> get(const std::string& key) {
        return logins_.Get(key, [this] { return boost::shared_ptr<FakeLogin>(new FakeLogin{++made_}); });
    }

    OV::pluginkit::SharedLogins<FakeLogin> logins_;
    int made_ = 0;
};

TEST_F(SharedLoginsTest, ALiveLoginIsHandedAgainAndOtherKeysGetTheirOwn) {
    const boost::shared_ptr<FakeLogin> first = get("a");
    EXPECT_EQ(first, get("a"));
    const boost::shared_ptr<FakeLogin> other = get("b");
    EXPECT_NE(first, other);
    EXPECT_EQ(2, made_);
}

TEST_F(SharedLoginsTest, AfterTheLastHolderLetGoTheNextCallLogsInAgain) {
    get("a");  // released at once
    const boost::shared_ptr<FakeLogin> again = get("a");
    EXPECT_EQ(2, again->id);
    EXPECT_EQ(again, get("a"));
}

TEST_F(SharedLoginsTest, ARefusedOrFailedLoginIsNotKeptAndTheNextCallTriesAgain) {
    // Neither failing maker touches made_, so the count of 1 below shows only the fixture's maker
    // ran and neither failure was kept.
    EXPECT_FALSE(logins_.Get("a", [] { return boost::shared_ptr<FakeLogin>(); }));
    EXPECT_THROW(logins_.Get("a", []() -> boost::shared_ptr<FakeLogin> { throw std::runtime_error("vendor"); }),
                 std::runtime_error);
    const boost::shared_ptr<FakeLogin> login = get("a");
    ASSERT_TRUE(login);
    EXPECT_EQ(1, made_);
}

TEST_F(SharedLoginsTest, OfTwoCallersRacingForOneKeyTheSecondTakesTheFirstsLogin) {
    boost::shared_ptr<FakeLogin> inner;
    boost::weak_ptr<FakeLogin> outersOwn;
    // the racer logs in and is kept while this caller's login is under way
    const boost::shared_ptr<FakeLogin> outer = logins_.Get("a", [&] {
        inner = get("a");
        boost::shared_ptr<FakeLogin> own(new FakeLogin{++made_});
        outersOwn = own;
        return own;
    });
    EXPECT_EQ(inner, outer);
    EXPECT_TRUE(outersOwn.expired());  // let go: it logged out
    EXPECT_EQ(inner, get("a"));
}

TEST_F(SharedLoginsTest, EndedLoginsDoNotPileUpInTheTable) {
    for (int i = 0; i < 100; ++i) {
        get("address " + std::to_string(i));  // released at once
    }
    const boost::shared_ptr<FakeLogin> live = get("live");
    // The hundred ended logins no longer count as entries.
    EXPECT_EQ(1u, logins_.Entries());
    EXPECT_EQ(live, get("live"));
}

}  // namespace
