#pragma once

#include "ObjectLibrary/AM_PluginNames.h"

#include <string>

// When the data folder cannot be found, asks the user whether to look for it, lets the
// user pick the data folder or the folder holding it, checks the pick and stores it as
// the user's "DataPath", so that the next look-up finds it. Runs modal boxes and the
// folder picker on the calling thread (the editor's). True when a folder was stored.
bool relocateDataFolder(const AM_PluginNames& names);

// Once the editor is up: when the user's "Data" or "Support" folder cannot be had
// (each created below a data folder that is found), runs relocateDataFolder. A data
// folder that merely lacks one of them gets it and asks nothing.
void relocateDataFolderIfMissing(const AM_PluginNames& names);

// The maker's support page named in the message of a failed store.
void setSupportPageAddress(const std::string& address);
std::string supportPageAddress();
