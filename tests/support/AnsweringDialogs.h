#pragma once

// Stands in for the person in front of the message boxes: every box is answered with the
// button of one label, and each box's title and text are kept in the order they came.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AM_Dialogs.h"

class AnsweringDialogs : public AM_DialogService
{
public:
    explicit AnsweringDialogs(std::string label) : press(std::move(label))
    {
        previous = setDialogService(this);
    }
    ~AnsweringDialogs() override { setDialogService(previous); }
    AnsweringDialogs(const AnsweringDialogs&) = delete;
    AnsweringDialogs& operator=(const AnsweringDialogs&) = delete;

    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        titles.push_back(request.title);
        shown.push_back(request.title + ": " + request.message);
        for (const auto& [control, text] : request.buttonLabels)
            if (text == press) return control;
        return -1;
    }
    std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest&) override { return {}; }

    std::string press;
    std::vector<std::string> titles;
    std::vector<std::string> shown; // "title: text"

private:
    AM_DialogService* previous = nullptr;
};
