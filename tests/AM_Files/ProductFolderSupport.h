#pragma once

#include "platform/AM_LibraryModule.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

// A stand-in library "<root>/lib/SarvoPro.so" with a data folder "<product>.data" beside it
// for each product named, so the real directory finder resolves every content folder below
// a throw-away root. The library path is restored and the root removed at the end.
class StandInProduct
{
public:
    StandInProduct(const std::string& tag, std::initializer_list<const char*> products)
        : root(std::filesystem::temp_directory_path() / ("sarvo-" + tag + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(root);
        for (const char* product : products)
            std::filesystem::create_directories(data(product) / "Data");
        std::filesystem::create_directories(root / "lib");
        std::ofstream(root / "lib" / "SarvoPro.so") << "x";
        previous_ = AM_LibraryModule::modulePath();
        AM_LibraryModule::setModulePath(root / "lib" / "SarvoPro.so");
    }
    ~StandInProduct()
    {
        AM_LibraryModule::setModulePath(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    StandInProduct(const StandInProduct&) = delete;
    StandInProduct& operator=(const StandInProduct&) = delete;

    std::filesystem::path data(const std::string& product) const { return root / "lib" / (product + ".data"); }

    const std::filesystem::path root;

private:
    std::filesystem::path previous_;
};
