// Where a project's files and a task's slot lie in the client's data directory.
#ifndef VANTREL_OBSERVE_DIRECTORIES_H
#define VANTREL_OBSERVE_DIRECTORIES_H

#include <string>

// {clientDataDir}/projects/{name}, the name derived from the master URL
// exactly as the client derives it (scheme dropped, every character other than
// a letter, digit, ".", "-" or "_" turned into "_", a trailing "_" dropped).
std::string projectDirectory(const std::string& masterUrl);

// Size of slot directory slotText, a sibling of the working directory, in KiB
// as "%g" text (1.5, 1024, 1.23457e+06); "0" when it cannot be read. False,
// with no text, when the working directory has no "/" to find the slots by.
[[nodiscard]] bool slotDirectorySize(const std::string& slotText, std::string& kibText);

#endif
