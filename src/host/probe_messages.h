// The explanatory lines of the GPU probes: each line formatted whole and
// ending in a line feed, kept in the order the probe wrote them.
#ifndef VANTREL_HOST_PROBE_MESSAGES_H
#define VANTREL_HOST_PROBE_MESSAGES_H

#include <string>
#include <vector>

using ProbeMessages = std::vector<std::string>;

void addProbeMessage(ProbeMessages& messages, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

#endif
