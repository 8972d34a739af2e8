#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_PreferencesView.h"

// A product's preference table outlives its editors for the whole process, and the
// registry holds 32 products at most. A test whose product must start from an empty table
// on every run (--gtest_repeat, --gtest_shuffle) holds one of these from before its first
// editor is made until after its last is gone: a member declared ahead of the editors, or a
// base. Its end takes the product's table out of the registry, unless an editor still
// holds it.
class FreshPreferenceTable
{
public:
    FreshPreferenceTable() = default;
    explicit FreshPreferenceTable(std::string productName) : product(std::move(productName)) {}
    FreshPreferenceTable(const FreshPreferenceTable&) = delete;
    FreshPreferenceTable& operator=(const FreshPreferenceTable&) = delete;
    ~FreshPreferenceTable()
    {
        if (product.empty() || AM_ViewMan::getViewManagerCount() != 0) return;
        AM_PreferencesView::destroy(AM_PreferencesView::instance(product.c_str()));
    }

    // Makes the editor one of the product's, so it uses the product's table.
    void describe(AM_ViewMan& vm) const
    {
        AM_ProcessDescription d{};
        std::snprintf(d.pluginName, sizeof d.pluginName, "%s", product.c_str());
        vm.setPluginDescription(d);
    }

    std::string product;
};
