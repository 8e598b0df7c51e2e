// Expected record texts of the sandbox project, built from what the sandbox
// knows about its host and jobs.
#ifndef VANTREL_TESTS_E2E_EXPECTATIONS_H
#define VANTREL_TESTS_E2E_EXPECTATIONS_H

#include <string>
#include <vector>

#include "sandbox.h"

extern const char* const sandboxProjectName;  // "Sandbox Project"
extern const char* const sandboxMasterUrl;    // "http://127.0.0.1/sandbox/"

// {app}|{user-friendly name} of a sandbox application.
std::string appLabel(const std::string& app);
// The resources text Vantrel gives a task of a sandbox application.
std::string resourcesOf(const std::string& app);
// {processor model};{project};{app}|{friendly};{platform};{plan class}
std::string descriptorOf(const std::string& processorModel, const std::string& app);

// The lines of text (split at "\n") that end with suffix after their first
// ";" field: the record regardless of its time stamp.
std::vector<std::string> linesEndingWith(const std::string& text, const std::string& suffix);

// The number of ";"-separated samples after the five descriptor fields of a
// series record ("T;conso|wu;" + descriptor + ";s1;s2...").
size_t sampleCount(const std::string& line);

#endif
