/*
 * Builds the text of a result file in memory, one record per line, by walking the plan's cycles in
 * order and appending to a single string. The small helpers each format one kind of line or
 * fragment, and the same descriptor text recurs in a task's records. The values follow from the
 * plan and the cycle, task and sample indexes, with no randomness or clock, so the same plan gives
 * the same bytes.
 */
#include "synthetic_result.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

const char* const kModel =
    "Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz [Family 6 Model 158 Stepping 13]";
const char* const kProjects[] = {"Einstein@Home", "Rosetta@home", "World Community Grid"};
const char* const kApps[] = {"einstein_O3AS|Gravitational Wave search O3 All-Sky",
                             "rosetta|Rosetta 4.20", "mcm1|Mapping Cancer Markers"};

// Declared apart from its definition because GCC takes the format attribute on a declaration only;
// with it the compiler checks the arguments against the format.
std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output beyond 1023 characters is cut off, so the long series below are appended sample by sample
// instead of formatted in one call.
std::string line(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

void header(std::string& out, int pid, const SyntheticPlan& plan) {
  out += line("12:00:00 (%d): method 3;2995\n", pid);
  out += line("Longueur_wu;%d\n", plan.cycles * 60);
  out += line("Credit_cycle;7.000000;%d\n", plan.cycles);
}

void hostRecords(std::string& out, long long hostId) {
  out += line("hostid;%lld\n", hostId);
  out += line("p_model;%s;8;8\n", kModel);
  out += "edd;PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1;NVIDIA GeForce RTX 2080\n";
  out += "GPU;NVIDIA;0;NVIDIA GeForce RTX 2080;-1;46;1710\n";
  out += "Device NVIDIA GeForce RTX 2080 already detected as NVIDIA NVIDIA GeForce RTX 2080\n";
}

// The plan class is empty except for every fourth task, but its semicolon stays. Projects repeat
// every three tasks, so the default 16 tasks share six distinct descriptors.
std::string descriptor(int task) {
  return line("%s;%s;%s;windows_x86_64;%s", kModel, kProjects[task % 3], kApps[task % 3],
              task % 4 == 0 ? "avx2" : "");
}

std::string resultName(int task) { return line("wu_%08d_%d_0", 4000000 + task * 37, task); }

}  // namespace

std::string syntheticResultFile(const SyntheticPlan& plan) {
  std::string out;
  long long start = plan.start;
  int pid = 4242;
  header(out, pid, plan);
  for (int cycle = 1; cycle <= plan.cycles; ++cycle) {
    long long stamp = start + 60LL * (cycle - 1);
    // Cycles count from 1, so a restart at 0 never matches. The pid is raised before the header,
    // so the header and all later cycle lines carry the new one.
    if (cycle == plan.restartAtCycle) header(out, ++pid, plan);
    out += line("%02d:%02d:00 (%d): cycle%d\n", 12 + cycle / 60, cycle % 60, pid, cycle);
    if (cycle == 1 || cycle == plan.restartAtCycle) hostRecords(out, plan.hostId);
    // A task finishes at cycle 2 at the earliest, after its identification in cycle 1. With 180
    // cycles and 16 tasks, task 1 finishes at 2 + 178 / 16 = 13 and task 15 at 168.
    for (int task = 0; task < plan.tasks; ++task) {
      std::string d = descriptor(task);
      std::string name = resultName(task);
      if (cycle == 1) {
        out += line("%lld;delai;%s;%s;;%lld;%lld\n", stamp, kProjects[task % 3], kApps[task % 3],
                    stamp - 3600, stamp + 7 * 86400);
        out += line("%lld;resources;%s;%s;1 CPUs\n", stamp, name.c_str(), d.c_str());
        // The first three tasks cover each project once, so the index needs no modulo here.
        if (task < 3) {
          out += line("%lld;active_project;%s;%s;8;2995;%d\n", stamp, kProjects[task], kModel,
                      900000 + task);
          out += line("projet;https://project%d.example.org/;%s\n", task, kProjects[task]);
        }
      }
      // Tasks finish one after another over the run.
      if (cycle != 2 + task * (plan.cycles - 2) / (plan.tasks > 0 ? plan.tasks : 1)) continue;
      // Drops the last suffix: wu_04000037_1_0 becomes wu_04000037_1.
      std::string wu = name.substr(0, name.rfind('_'));
      out += line("%lld;upload;%s;%.6f;%.6f\n", stamp, d.c_str(), 120000.0 + task, 3500.25 + task);
      out += line("%lld;download;%s;%s;%.6f;%s;%.6f\n", stamp, kProjects[task % 3], kApps[task % 3],
                  2500000.0 + task, task % 4 == 0 ? "avx2" : "", 3500.25 + task);
      std::string conso = line("%lld;conso|%s;%s", stamp, wu.c_str(), d.c_str());
      std::string check = line("%lld;check|%s;%s", stamp, wu.c_str(), d.c_str());
      std::string occupation = line("%lld;occupation;%s", stamp, d.c_str());
      for (int s = 0; s < plan.samples; ++s) {
        conso += line(";%d", 150000000 + (s * 7919) % 90000000);
        // The second number is the first rounded down to a multiple of 60: sample 20 gives 80|60.
        check += line(";%d|%d", s * 4, (s * 4 / 60) * 60);
        // %g keeps six significant digits, so sample 1, 51235.75, is written as 51235.8.
        occupation += line(";%g", 51234.5 + s * 1.25);
      }
      out += conso + "\n" + check + "\n" + occupation + "\n";
      out += line("%lld;duree|%s;%s;%.6f;%.6f;\n", stamp, wu.c_str(), d.c_str(), 3500.25 + task,
                  3600.5 + task);
      out += line("%lld;run;%s;%s;%d;1 CPUs;\n", stamp, name.c_str(), d.c_str(), cycle - 1);
    }
  }
  // Same formula as the stamp of the last cycle, so the closing records continue the run's time
  // line.
  long long last = start + 60LL * (plan.cycles - 1);
  out += line("%lld;New_wu;%s;%s;%d\n", last + 30, kProjects[0], kApps[0], plan.tasks);
  for (int app = 0; app < 3; ++app) {
    out += line("%lld;Dl_app;%s;%s;%.6f;\n", last, kProjects[app], kApps[app], 7146840.0 + app);
  }
  out +=
      line("%lld;run;%s;%s;%d;1 CPUs\n", last, "vantrel_wu_0", descriptor(0).c_str(), plan.cycles);
  out += line("Activetask\t%s;0.01 CPUs\n", descriptor(0).c_str());
  return out;
}
