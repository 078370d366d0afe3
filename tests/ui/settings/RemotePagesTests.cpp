// The remote pages without widgets: counts of the status row and the footer, the paired-phone
// captions, the relay row's texts, and the pairing sheet's countdown and endings over a real
// hub on a fake clock.

#include "control/ControlTestSupport.h"
#include "control/HubTestSupport.h"

#include "CairnWire/PairingCode.h"
#include "Orvane/model/entities/PairedRemote.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/settings/PairingSheetModel.h"
#include "Orvane/ui/settings/RemotePageTexts.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::control;
using namespace orvane::control::test;
using namespace std::chrono_literals;

namespace {

// Runs the relay and pairing texts and the pairing sheet against real values, most of them from a
// hub built over a fake clock, fake actions and a fake store. HubScene owns the hub, and
// established() adds phones to it through a handshake. PairingSheetTest builds on it: its sheets
// get their invites from a callback that first offers them to the hub, so a test can compare what
// the sheet shows with what the hub holds. Time moves only through clock.advance(). The tests of
// plain texts need no hub and pass their times, states and addresses in directly.
class HubScene : public ::testing::Test {
protected:
    void SetUp() override { orvane::testing::coreApplication(); }

    // A connection through the handshake of a paired phone.
    std::shared_ptr<RemoteConnection> established(const std::string& name, const std::string& transport)
    {
        Phone phone;
        // The public key goes into the store before the hello is received, so the hub meets a
        // phone that is already paired. Without the row this would be a stranger's handshake.
        store.rows.push_back({QUuid::createUuid(), name, phone.key.publicKey()});
        auto c = hub.makeConnection();
        c->transport = transport;
        // Kept in the fixture, so the wire lives until the end of the test and not just for this
        // call.
        wires.push_back(attach(c));
        c->receive(phone.hello());
        // EXPECT, since a fatal ASSERT returns without a value, which a function with a result
        // doesn't allow. After a failed handshake the connection is still returned.
        EXPECT_TRUE(c->isEstablished());
        return c;
    }
    cairnwire::PairingInvite invite()
    {
        // The key is the hub's own, so the invite names the hub under test. open() replaces the
        // token with one that differs for each invite.
        cairnwire::PairingInvite i;
        i.macName = "Desk";
        i.port = 4242;
        i.macKey = hub.identity().publicKey();
        i.token = Bytes(16, 7);
        return i;
    }

    // The order of the fields matters: the hub is built from the clock, actions and store above
    // it, and is destroyed before them.
    FakeClock clock{fromReferenceSeconds(800'000'000)};
    FakeActions actions;
    FakeStore store;
    RemoteHub hub{cairnwire::PrivateKey::generate(), &actions, &store, clock};
    std::vector<std::shared_ptr<Wire>> wires;
};

TEST_F(HubScene, CountsOnlyEstablishedConnectionsInTheStatusAndFooter)
{
    using namespace RemotePageTexts;
    // With no connections the part in brackets is left out altogether; it doesn't read "0 via
    // relay".
    EXPECT_EQ(statusLine(counts(hub.connections())), "Listening · 0 connected");
    EXPECT_EQ(footerLine(counts(hub.connections())), "Remotes: 0 connected");

    hub.makeConnection(); // still in its handshake
    established("Anna", "LAN");
    established("Anna", "relay"); // the same phone twice
    // Two connections under one name count as 2, and the one whose transport is "relay" is the 1.
    // The connection without a hello adds to neither number.
    EXPECT_EQ(counts(hub.connections()), (Counts{2, 1}));
    EXPECT_EQ(statusLine(counts(hub.connections())), "Listening · 2 connected (1 via relay)");
    EXPECT_EQ(footerLine(counts(hub.connections())), "Remotes: 2 connected (1 relay)");
    EXPECT_TRUE(isConnected(hub.connections(), "Anna"));
    EXPECT_FALSE(isConnected(hub.connections(), "Ben"));
}

TEST(RemotePageTexts, PairedCaptionsAndRelativeTimes)
{
    using namespace RemotePageTexts;
    const TimePoint now = fromReferenceSeconds(800'000'000);
    const QByteArray key(32, '\x01');
    PairedRemote phone = PairedRemote::make("Anna's iPhone", key, now);
    // QByteArray holds plain char while the fingerprint takes unsigned bytes. The pointer stays
    // valid because key is const and outlives its use.
    const auto raw = reinterpret_cast<const std::uint8_t*>(key.constData());
    const std::string print = cairnwire::RemoteCrypto::fingerprint(std::span(raw, 32));
    // Fatal, as each caption below starts with this text. The digits themselves aren't fixed here,
    // only their number.
    ASSERT_EQ(print.size(), 9u);
    EXPECT_EQ(pairedCaption(phone, now), print + " · not seen yet");
    // lastSeenAt is what switches the caption from "not seen yet" to a relative time.
    phone.lastSeenAt = now - 5min;
    EXPECT_EQ(pairedCaption(phone, now), print + " · seen 5 minutes ago");

    struct Case {
        std::chrono::seconds ago;
        std::string text;
    };
    // The cases sit on both sides of a limit where one matters: 59 s is still "now", 60 s is a
    // minute. A time 30 s in the future also reads "now". Parts of a unit don't show, so 100 days
    // are 3 months and 800 days are 2 years.
    for (const auto& c : std::vector<Case>{{-30s, "now"},
                                           {59s, "now"},
                                           {60s, "1 minute ago"},
                                           {2h, "2 hours ago"},
                                           {26h, "yesterday"},
                                           {72h, "3 days ago"},
                                           {std::chrono::hours(24 * 9), "last week"},
                                           {std::chrono::hours(24 * 21), "3 weeks ago"},
                                           {std::chrono::hours(24 * 100), "3 months ago"},
                                           {std::chrono::hours(24 * 800), "2 years ago"}})
        EXPECT_EQ(relativeTime(now - c.ago, now), c.text) << c.ago.count();
    EXPECT_EQ(removeTitle("Anna's iPhone"), "Remove Anna's iPhone?");
}

TEST(RemotePageTexts, RelayStatusForEveryStateAndAddress)
{
    using namespace RemotePageTexts;
    using Kind = RelayLink::State::Kind;
    const QUrl url("wss://relay.example.org/ovn-relay");
    struct Case {
        RelayLink::State state;
        QUrl url;
        std::string text;
    };
    // The address appears only once connected, and then just its host. "wss:/ovn-relay" has no
    // host, so the word "relay" stands in. The reason of a failure goes in unchanged, even with
    // brackets of its own.
    for (const auto& c : std::vector<Case>{
             {{Kind::off, ""}, url, "Not connected"},
             {{Kind::connecting, ""}, url, "Connecting…"},
             {{Kind::connected, ""}, url, "Connected to relay.example.org"},
             {{Kind::connected, ""}, QUrl("wss:/ovn-relay"), "Connected to relay"},
             {{Kind::failed, "Host not found (DNS)"}, url, "Not connected (Host not found (DNS)); retrying"},
         })
        EXPECT_EQ(relayStatus(c.state, c.url), c.text);

    struct Typed {
        std::string text;
        bool valid;
    };
    // White space around the address is ignored, line breaks included, and a bare host is enough.
    // Another scheme, or a scheme without a host, is refused.
    for (const auto& t : std::vector<Typed>{{"relay.example.org", true},
                                            {"  ws://10.0.0.2:8080/  \n", true},
                                            {"wss://relay.example.org/room", true},
                                            {"", false},
                                            {" \t\n", false},
                                            {"https://relay.example.org", false},
                                            {"wss://", false}}) {
        EXPECT_EQ(relayCanConnect(t.text), t.valid) << t.text;
        // With no link (null) the row depends on the typed address alone.
        EXPECT_EQ(relayRowStatus(t.text, nullptr), t.valid ? "Not connected" : "Enter the relay's address.") << t.text;
    }
}

struct RecordingClipboard final : Clipboard {
    QString text;
    void setText(const QString& t) override { text = t; }
};

// Opens sheets on the scene's hub. Their callbacks read the fields below through the fixture, so a
// sheet must not outlive the test; each test holds its sheets in local variables.
class PairingSheetTest : public HubScene {
protected:
    std::unique_ptr<PairingSheetModel> open(bool listening = true)
    {
        auto sheet = std::make_unique<PairingSheetModel>(
            PairingSheetModel::Parts{hub,
                                     [this, listening]() -> std::optional<cairnwire::PairingInvite> {
                                         // Stands for a hub that isn't listening: no invite is
                                         // made and the hub is offered nothing.
                                         if (!listening)
                                             return std::nullopt;
                                         auto i = invite();
                                         // Each invite gets its own token, 16 bytes of 1, then of
                                         // 2 and so on. Otherwise two sheets' invites would be
                                         // equal and the comparisons with the hub would prove
                                         // nothing.
                                         i.token = Bytes(16, std::uint8_t(++made));
                                         hub.offerInvite(i, "ABCD2345");
                                         return i;
                                     },
                                     [this] { return relay; }, clock, &clipboard});
        sheet->regenerate();
        return sheet;
    }
    int made = 0;
    // Read at the time of the call, so changing it affects a sheet that is already open.
    bool relay = false;
    RecordingClipboard clipboard;
};

TEST_F(PairingSheetTest, CountsDownToExpired)
{
    auto sheet = open();
    EXPECT_EQ(sheet->countdownLine(), "Code expires in 5:00");
    // The hub was offered "ABCD2345"; the dash exists only in the shown form, and the
    // accessibility text also puts spaces between the characters.
    EXPECT_EQ(sheet->code(), "ABCD-2345");
    EXPECT_EQ(sheet->codeAccessibility(), "Pairing code A B C D - 2 3 4 5");
    struct Step {
        std::chrono::milliseconds by;
        std::string line;
    };
    // The steps add up. After 239 s of the 300 there are 61 left, 1:01; after 299 s one is left,
    // 0:01. One millisecond later less than a whole second remains, and that already reads
    // "Expired", never 0:00.
    for (const auto& s : std::vector<Step>{{239s, "Code expires in 1:01"},
                                           {1s, "Code expires in 1:00"},
                                           {1s, "Code expires in 0:59"},
                                           {58s, "Code expires in 0:01"},
                                           {1ms, "Expired"},
                                           {1h, "Expired"}}) {
        clock.advance(s.by);
        EXPECT_EQ(sheet->countdownLine(), s.line);
    }
}

TEST_F(PairingSheetTest, CopyNewCodeAndTheInstructions)
{
    auto sheet = open();
    // rfind from position 0 can only match at the very start, so this checks the beginning of the
    // text.
    EXPECT_EQ(sheet->instruction().rfind("Open Orvane Remote on the iPhone and scan this code. The iPhone", 0), 0u);
    relay = true; // a link in any state
    EXPECT_NE(sheet->instruction().find("With the relay on"), std::string::npos);

    sheet->copyLink();
    EXPECT_EQ(clipboard.text.toStdString(), sheet->link());
    // The link carries the whole invite: reading it back gives an equal one.
    EXPECT_EQ(cairnwire::PairingInvite::fromUrl(sheet->link()), sheet->invite());
    EXPECT_STREQ(sheet->copyLabel(), "Link Copied");
    clock.advance(100s);
    // Without a new code 3:20 would be left at this point.
    sheet->regenerate();
    EXPECT_STREQ(sheet->copyLabel(), "Copy Link");
    EXPECT_EQ(sheet->countdownLine(), "Code expires in 5:00") << "a new code starts a new lifetime";
    // The hub must hold the new invite, or the code on the sheet would admit nobody.
    EXPECT_EQ(hub.pendingInvite(), sheet->invite());
}

TEST_F(PairingSheetTest, TellsAPairingFromALockOut)
{
    auto sheet = open();
    Phone phone;
    // The proof covers the token, the key and the name, so the same key and name are passed to
    // both calls.
    ASSERT_TRUE(hub.completePairing(
        phone.key.publicKey(), "Anna",
        cairnwire::RemoteCrypto::proof(sheet->invite()->token, phone.key.publicKey(), "Anna"), clock.now()));
    EXPECT_EQ(sheet->code(), std::nullopt) << "the code block goes";
    EXPECT_EQ(sheet->countdownLine(), "Paired. You can close this.");
    EXPECT_FALSE(sheet->link().empty()) << "the sheet keeps its link";

    // A sheet that has paired can still make another code, which the lock-out below needs.
    sheet->regenerate();
    // Each wrong code finds no invite, and once the limit is reached the pending one is gone as
    // well. The sheet then has to name this ending and not the pairing above.
    for (int i = 0; i < RemoteHub::kWrongCodeLimit; ++i)
        EXPECT_FALSE(hub.inviteForCode("ZZZZ9999", clock.now()));
    EXPECT_FALSE(hub.pendingInvite());
    EXPECT_EQ(sheet->countdownLine(), "Too many wrong codes. Make a new code.");
    sheet->regenerate();
    EXPECT_EQ(sheet->countdownLine(), "Code expires in 5:00");
}

TEST_F(PairingSheetTest, EveryWayOutWithdrawsTheInvite)
{
    auto done = open();
    done->finish();
    EXPECT_FALSE(hub.pendingInvite());
    EXPECT_FALSE(hub.pendingCode());
    EXPECT_FALSE(hub.inviteForCode("ABCD2345", clock.now())) << "a phone with the code is refused";

    // The sheet is a temporary here, so its destructor alone must withdraw the invite; finish()
    // isn't called.
    open().reset(); // Escape or the window's close destroy the sheet
    EXPECT_FALSE(hub.pendingInvite());

    // The newer sheet's invite takes the older one's place in the hub. Destroying the older sheet
    // afterwards must leave that invite pending.
    auto older = open();
    auto newer = open();
    older.reset();
    EXPECT_EQ(hub.pendingInvite(), newer->invite()) << "only its own invite";
}

TEST_F(PairingSheetTest, WithoutAListenerNothingIsOffered)
{
    // The callback gives no invite even though open() calls regenerate(), so the sheet has no code
    // to show and can't make one.
    auto sheet = open(false);
    EXPECT_FALSE(sheet->invite());
    EXPECT_FALSE(sheet->canMakeNewCode());
    EXPECT_FALSE(sheet->code());
}

} // namespace
