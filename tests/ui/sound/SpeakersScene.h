/*
 * A test plugs its devices, then calls start(), which writes the seed rows, has the scene make the
 * application object and settles. app is null until then, so profile() and anything else that
 * reads app must come after start(). plug() and unplug() change the simulated hardware and settle
 * again, so a test can check the outcome as soon as they return.
 */
#pragma once
// An application object over simulated devices and a real library file (tests/app's scene),
// with helpers for the Speakers, Isolation and zone pages: plug devices, start, settle, seed
// zones, and make the store refuse to save.

#include "app/AppFixture.h"
#include "model/StoreTestSupport.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/ui/main/Clipboard.h"

#include <QCoreApplication>

namespace orvane::test {

// The clipboard as a string.
class TextClipboard final : public Clipboard {
public:
    void setText(const QString& t) override { text = t; }
    QString text;
};

class SpeakersScene : public ::testing::Test {
protected:
    struct Zone {
        std::string name;
        std::string uid;
        std::string box;
        std::vector<std::int64_t> channels;
        std::optional<ZoneSound> sound;
    };

    AppModel& start(std::optional<std::string> paUID = std::nullopt, const std::vector<Zone>& zones = {})
    {
        scene.seed([&](LibraryStore& store) {
            const auto profile = store.currentProfile();
            if (paUID)
                store.context().modify(profile, [&](OutputProfile& p) { p.deviceUID = *paUID; });
            // Rows are numbered 0, 1, 2 in the order of the list.
            std::int64_t order = 0;
            for (const auto& z : zones) {
                ZoneOutput row;
                row.id = QUuid::createUuid();
                row.profileID = profile->id;
                row.name = z.name;
                row.deviceUID = z.uid;
                row.deviceName = z.box;
                row.channels = z.channels;
                row.order = order++;
                if (z.sound)
                    setSound(row, *z.sound);
                store.context().insert(std::move(row));
            }
        });
        // The seed comes first, so the application object finds the profile's device and the zones
        // already in the library when it is made.
        app = &scene.make();
        settle();
        return *app;
    }
    void settle()
    {
        // One pass of each queue, in this order. Work that a Qt event hands to the runner waits
        // for the next settle().
        scene.runner.runAll();
        scene.executor.runPending();
        QCoreApplication::processEvents();
    }
    void plug(SimulatedDevice device)
    {
        scene.hw.plug(std::move(device));
        settle();
    }
    void unplug(const std::string& uid)
    {
        scene.hw.unplug(scene.hw.idOf(uid));
        settle();
    }
    // From now on every save of an output profile or zone fails.
    void refuseSaves()
    {
        orvane::testing::RawDatabase raw(scene.libraryFolder() / "Orvane.store");
        // Three tables by two changes make six triggers, such as refuse_ZoneOutput_INSERT. They
        // are part of the database file, so they also hold for a connection opened later. Deletes
        // have no trigger.
        for (const char* table : {"OutputProfile", "ZoneOutput", "ZoneTarget"})
            for (const char* change : {"INSERT", "UPDATE"})
                raw.exec(QString("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, 'disk "
                                 "says no'); END")
                             .arg(table, change));
    }
    Live<OutputProfile> profile() { return app->store().currentProfile(); }

    AppScene scene;
    AppModel* app = nullptr;
};

inline SimulatedDevice rateBox(std::string uid, std::string name, std::int64_t outputs, double rate)
{
    auto d = simBox(std::move(uid), std::move(name), outputs);
    d.nominalSampleRate = rate;
    return d;
}

} // namespace orvane::test
