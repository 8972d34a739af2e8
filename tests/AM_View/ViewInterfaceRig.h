#pragma once

// An editor over a real product engine: a view interface that delivers editor changes
// to the engine as a format interface does, and a view manager that records what the
// interface hands it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "EngineInterfaceRig.h"

class RecordingViewMan : public AM_ViewMan
{
public:
    explicit RecordingViewMan(AM_View_Interface* vi = nullptr) : AM_ViewMan(vi, nullptr) {}

    struct Notice
    {
        std::uint32_t mask;
        std::uint32_t message;
    };

    void receiveCom(const char* subject, const char* body) override
    {
        received.push_back(std::string(subject) + "|" + body);
        if (onReceive) onReceive(subject, body);
    }
    void notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out) override
    {
        notices.push_back({mask, message});
        AM_ViewMan::notifyBoss(mask, message, argument, out);
    }
    void selectPage(const char* name) override { pages.emplace_back(name); }
    void showInfoLine(std::int32_t line) override { shownLines.push_back(line); }

    std::vector<std::string> received;
    std::vector<Notice> notices;
    std::vector<std::string> pages;
    std::vector<std::int32_t> shownLines;
    std::function<void(const char*, const char*)> onReceive;
};

// A control that records the values and messages that reach it.
class RecordingControl : public AM_ViewControl
{
public:
    explicit RecordingControl(AM_ViewMan* vm, const char* controlName = "") : AM_ViewControl(vm, AM_Rect{})
    {
        setName(controlName);
    }
    std::int32_t setParameterValue(std::int32_t port, const void* value) override
    {
        values.push_back({port, value ? *static_cast<const float*>(value) : 0.0f});
        return 7;
    }
    void showParameterValue(std::int32_t port, const void*) override { shown.push_back(port); }
    void receiveCom(const char* subject, const char* body) override
    {
        received.push_back(std::string(subject) + "|" + body);
    }

    struct Value
    {
        std::int32_t port;
        float value;
    };
    std::vector<Value> values;
    std::vector<std::int32_t> shown;
    std::vector<std::string> received;
};

// An engaged engine and an editor attached to it.
struct EditorOverEngine
{
    InstanceRecordsGuard records;
    EngagedEngine engine;
    EngineViewInterface viewInterface{engine};
    RecordingViewMan viewMan{&viewInterface};

    const AM_ParamInfo* parameter(const char* module, const char* name)
    {
        return viewInterface.findParameter(module, name);
    }
};
