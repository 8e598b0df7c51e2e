// Projects that have had an executing task during this task's run.
#ifndef VANTREL_OBSERVE_ACTIVE_PROJECT_H
#define VANTREL_OBSERVE_ACTIVE_PROJECT_H

#include <string>

// Writes the "active_project" and "projet" records the first time a project
// is seen with an executing task, and remembers it in activeProjects. Returns
// false only when the client state was needed and could not be loaded; the
// project is then tried again at its next executing task.
[[nodiscard]] bool registerActiveProject(const std::string& projectName,
                                         const std::string& masterUrl);

#endif
