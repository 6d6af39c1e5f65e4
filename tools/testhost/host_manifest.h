// The manifest the test host serves: every regular file below the manifest
// root of the served folder, in name order, with its MD5 digest, plus the
// attributes and extra entries the scenario names.
#pragma once

#include <string>

#include "scenario.h"

// The manifest text; `*error` says why it could not be built.
bool BuildHostManifest(const Scenario& scenario, std::string* text, std::string* error);

// The served file a request names: "/x/y" is below the served folder,
// "x/y" below the manifest root. "" when the name leaves the folder.
std::string ServedPath(const Scenario& scenario, const std::string& name);
