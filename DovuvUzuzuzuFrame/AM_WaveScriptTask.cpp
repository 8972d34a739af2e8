/*
 * Implements the budget that limits a wave script's run and the worker thread that runs one. The
 * constructor gives the loader the budget before starting the thread, so the run draws on the one
 * that cancel() reaches. Standard exceptions are caught and logged inside the thread, because one
 * that escaped it would terminate the program.
 */
#include "DovuvUzuzuzuFrame/AM_WaveScriptTask.h"

#include "DovuvUzuzuzuFrame/AM_WavLoader.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <fmt/format.h>

#include <exception>

AM_WaveScriptBudget::AM_WaveScriptBudget(Limits limits)
    : limits_(limits), deadline_(std::chrono::steady_clock::now() + limits.maxTime)
{
}

// A total equal to maxWork still passes. The first reason stays: later calls return false at once
// and add nothing.
bool AM_WaveScriptBudget::charge(std::int64_t work)
{
    if (stopped()) return false;
    spent_ += work;
    if (cancelled_.load(std::memory_order_relaxed))
    {
        reason_ = "cancelled";
        code_ = kCancelled;
    }
    else if (spent_ > limits_.maxWork)
    {
        reason_ = fmt::format("work limit of {} frame operations reached, imports included", limits_.maxWork);
        code_ = kWorkLimitReached;
    }
    else if (std::chrono::steady_clock::now() > deadline_)
    {
        reason_ = fmt::format("time limit of {} s reached", limits_.maxTime.count() / 1000.0);
        code_ = kWorkLimitReached;
    }
    return !stopped();
}

AM_WaveScriptTask::AM_WaveScriptTask(std::string path, AM_WaveScriptLimits limits)
    : loader_(std::make_unique<AM_WavLoader>()), budget_(std::make_shared<AM_WaveScriptBudget>(limits))
{
    loader_->budget = budget_;
    worker_ = std::thread(
        [this, path = std::move(path)]
        {
            try
            {
                succeeded_ = loader_->runScriptFile(path.c_str());
            }
            catch (const std::exception& e)
            {
                logFormatted("ERROR(wave script): '{}' stopped - {}", path, e.what());
            }
            budget_->setProgress(1.0f);
            // Stored last, with release order, so whoever sees finished() true also sees
            // succeeded_ and the loader's results.
            finished_.store(true, std::memory_order_release);
        });
}

AM_WaveScriptTask::~AM_WaveScriptTask()
{
    cancel();
    if (worker_.joinable()) worker_.join();
}

bool AM_WaveScriptTask::wait()
{
    if (worker_.joinable()) worker_.join();
    return succeeded_;
}
