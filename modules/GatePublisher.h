#pragma once

// Tells subscribers whether any key is down. Subscribers come and go on the main thread
// while processing is held off; publishing happens on the thread that changes the keys
// and only walks the list.

#include <algorithm>
#include <vector>

#include "ObjectLibrary/AM_STD_Log.h"

class GatePublisher
{
public:
    class Subscriber
    {
    public:
        virtual void gateStateChanged(bool on) = 0;

    protected:
        ~Subscriber() = default;
    };

    void subscribeForGateStateChanges(Subscriber* s)
    {
        if (!s)
        {
            AM_STD::logPrintf("GatePublisher::subscribeForGateStateChanges: why are you passing NULLs?");
            return;
        }
        if (std::find(subscribers.begin(), subscribers.end(), s) == subscribers.end())
            subscribers.push_back(s);
    }

    void unsubscribeFromGateStateChanges(Subscriber* s)
    {
        if (!s)
        {
            AM_STD::logPrintf("GatePublisher::subscribeForGateStateChanges: why are you passing NULLs?");
            return;
        }
        subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), s), subscribers.end());
    }

    void publishGateState(bool on)
    {
        for (Subscriber* s : subscribers)
            s->gateStateChanged(on);
    }

    std::size_t subscriberCount() const { return subscribers.size(); }

private:
    std::vector<Subscriber*> subscribers;
};
