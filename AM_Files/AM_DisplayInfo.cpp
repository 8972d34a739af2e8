/*
 * Appends status texts under a mutex and then publishes a pointer to the newest, so getText needs
 * no lock.
 */
#include "AM_Files/AM_DisplayInfo.h"

namespace AM_DisplayInfo
{

SingleReporterProgress::SingleReporterProgress()
{
    // The empty first text gives current_ a target and keeps history_.back() valid in setText.
    history_.emplace_back();
    current_.store(history_.back().c_str(), std::memory_order_release);
}

void SingleReporterProgress::setText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(historyMutex_);
    if (history_.back() == text) return;
    history_.push_back(text);
    current_.store(history_.back().c_str(), std::memory_order_release);
}

std::deque<std::string> SingleReporterProgress::history() const
{
    std::lock_guard<std::mutex> lock(historyMutex_);
    return history_;
}

} // namespace AM_DisplayInfo
