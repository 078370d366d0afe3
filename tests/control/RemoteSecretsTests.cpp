// The identity key and room secret in the file backend and in memory: made once, kept across
// restarts, a damaged item replaced, a failed store reported.

#include "Orvane/control/RemoteSecrets.h"
#include "Orvane/platform/linux/FileSecretStore.h"
#include "Orvane/platform/sim/MemorySecretStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace orvane::control {
namespace {

// Returns only the permission bits: a regular file's 0100600 is masked to 0600. The zeroed struct
// makes a failed stat come out as 0, so a missing path fails the comparisons with 0700 and 0600.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(RemoteSecrets, SurviveARestartInPrivateFiles)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "secrets";
    // Copies that outlive the first store, to compare with what a second store on the same folder
    // reads back.
    cairnwire::Bytes publicKey, room;
    {
        // The inner scope ends this store before the next one opens, so the values can't be
        // carried over in the object, only through the folder.
        FileSecretStore store(folder);
        auto identity = loadIdentityKey(store);
        auto secret = loadRoomSecret(store);
        EXPECT_TRUE(identity.made && secret.made);
        EXPECT_FALSE(identity.storeError || secret.storeError);
        publicKey = identity.value.publicKey();
        room = secret.value;
    }
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / std::string(kIdentityService)), 0600u);
    FileSecretStore again(folder);
    auto identity = loadIdentityKey(again);
    auto secret = loadRoomSecret(again);
    EXPECT_FALSE(identity.made || secret.made);
    EXPECT_EQ(identity.value.publicKey(), publicKey);
    EXPECT_EQ(secret.value, room);
    EXPECT_EQ(room.size(), 32u);
}

TEST(RemoteSecrets, ADamagedItemIsReplacedOnce)
{
    MemorySecretStore store;
    // One byte under and one byte over 32: a wrong length in either direction counts as damage,
    // and the load makes a new value.
    store.items[std::string(kIdentityService)] = cairnwire::Bytes(31, 1);
    store.items[std::string(kRoomSecretService)] = cairnwire::Bytes(33, 1);
    auto identity = loadIdentityKey(store);
    auto secret = loadRoomSecret(store);
    EXPECT_TRUE(identity.made && secret.made);
    // The next launch finds what the first one made.
    EXPECT_EQ(loadIdentityKey(store).value.publicKey(), identity.value.publicKey());
    EXPECT_EQ(loadRoomSecret(store).value, secret.value);
    // One store for each replaced item; the two repeated loads above add none.
    EXPECT_EQ(store.stores, 2);
}

TEST(RemoteSecrets, AFailedStoreIsReportedAndTheValueStillServes)
{
    MemorySecretStore store;
    // The text set here comes back as storeError, while the load still hands out a usable key.
    store.failStores = "The keyring is locked";
    auto identity = loadIdentityKey(store);
    EXPECT_EQ(identity.storeError, "The keyring is locked");
    EXPECT_EQ(identity.value.publicKey().size(), 32u);
    EXPECT_EQ(loadRoomSecret(store).storeError, "The keyring is locked");
}

TEST(FileSecretStore, RefusesUnsafeNamesAndFilesOthersCanRead)
{
    QTemporaryDir dir;
    const std::filesystem::path folder(dir.path().toStdString());
    FileSecretStore store(folder / "s");
    const cairnwire::Bytes data = {1, 2, 3};
    // The name becomes the file name inside the folder, so parent paths, subfolders, hidden files
    // and the empty name are refused.
    for (const char* name : {"../escape", "", ".hidden", "a/b"})
        EXPECT_FALSE(store.store(name, data)) << name;
    ASSERT_TRUE(store.store("com.example.item", data));
    EXPECT_EQ(store.read("com.example.item"), data);
    ::chmod((folder / "s" / "com.example.item").c_str(), 0644);
    // The bytes are intact, but 0644 lets group and others read them, so the item reads as absent.
    EXPECT_EQ(store.read("com.example.item"), std::nullopt);
    EXPECT_EQ(store.read("com.example.missing"), std::nullopt);
}

} // namespace
} // namespace orvane::control
