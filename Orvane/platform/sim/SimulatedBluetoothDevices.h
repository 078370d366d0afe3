#pragma once
// A Bluetooth stack in memory: the test sets the paired list and how each connection attempt
// ends; every connection attempt is recorded. Safe to call from a worker thread.

#include "Orvane/platform/BluetoothDevices.h"

#include <map>
#include <mutex>

namespace orvane {

class SimulatedBluetoothDevices final : public BluetoothDevices {
public:
    // None: the stack gives no list.
    void setPaired(std::optional<std::vector<BluetoothDeviceInfo>> devices)
    {
        std::lock_guard lock(mutex_);
        paired_ = std::move(devices);
    }
    // What openConnection answers for this address (0 by default), and whether the device
    // reports itself connected afterwards (by default: when the answer is 0).
    void scriptConnection(const std::string& address, int result, std::optional<bool> connectedAfter = std::nullopt)
    {
        std::lock_guard lock(mutex_);
        scripts_[canonicalBluetoothAddress(address)] = {result, connectedAfter.value_or(result == 0)};
    }
    std::vector<std::string> connectionAttempts() const
    {
        std::lock_guard lock(mutex_);
        return attempts_;
    }

    std::optional<std::vector<BluetoothDeviceInfo>> pairedDevices() override
    {
        std::lock_guard lock(mutex_);
        return paired_;
    }
    std::optional<BluetoothDeviceInfo> device(const std::string& address) override
    {
        std::lock_guard lock(mutex_);
        auto* found = find(address);
        if (!found)
            return std::nullopt;
        return *found;
    }
    int openConnection(const std::string& address) override
    {
        std::lock_guard lock(mutex_);
        attempts_.push_back(address);
        auto* found = find(address);
        if (!found)
            return -1;
        Script script;
        if (auto it = scripts_.find(canonicalBluetoothAddress(address)); it != scripts_.end())
            script = it->second;
        found->connected = script.connectedAfter;
        return script.result;
    }

private:
    struct Script {
        int result = 0;
        bool connectedAfter = true;
    };
    BluetoothDeviceInfo* find(const std::string& address)
    {
        if (!paired_)
            return nullptr;
        for (auto& d : *paired_)
            if (d.address && canonicalBluetoothAddress(*d.address) == canonicalBluetoothAddress(address))
                return &d;
        return nullptr;
    }

    mutable std::mutex mutex_;
    std::optional<std::vector<BluetoothDeviceInfo>> paired_;
    std::map<std::string, Script> scripts_;
    std::vector<std::string> attempts_;
};

} // namespace orvane
